/*
 * Checks that NodeText<18> holds exactly the units it was given through construction, assignment
 * from another text or from a view of itself, copying, self-assignment and Overwrite. Each case
 * compares View() with a std::u16string built the same way, and failure messages print the lengths
 * involved.
 */
#include "json/node_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kvt::json {
namespace {

// Texts on both sides of the inline limit and of the node pool's largest block (64 units).
std::vector<std::u16string> SampleTexts() {
    std::vector<std::u16string> texts;
    // 17, 18 and 19 sit around the template argument 18 used below, 64 and 65 around 64, and 0
    // covers the empty text.
    for (const std::size_t length : {0u, 1u, 17u, 18u, 19u, 64u, 65u, 300u}) {
        std::u16string text;
        for (std::size_t i = 0; i < length; ++i) {
            // Letters cycle through a..z, so a shifted or truncated copy shows up as a mismatch.
            text.push_back(static_cast<char16_t>(u'a' + i % 26));
        }
        texts.push_back(text);
    }
    return texts;
}

TEST(NodeText, EveryLengthSurvivesAssignmentFromEveryOtherAndCopies) {
    const auto texts = SampleTexts();
    for (const auto& first : texts) {
        for (const auto& second : texts) {
            NodeText<18> text(first);
            ASSERT_EQ(text.View(), first);
            text = second;
            EXPECT_EQ(text.View(), second) << first.size() << " then " << second.size();
            const NodeText<18> copy(text);
            NodeText<18> assigned(first);
            assigned = copy;
            EXPECT_EQ(copy.View(), second);
            EXPECT_EQ(assigned.View(), second);
            EXPECT_EQ(text.size(), second.size());
            EXPECT_EQ(text.empty(), second.empty());
        }
    }
}

TEST(NodeText, APartOfItselfIsCopiedBeforeItsStorageIsReplaced) {
    for (const auto& sample : SampleTexts()) {
        // Only the empty sample meets cut 1 with too few units, and that case is skipped.
        for (const std::size_t cut : {std::size_t{0}, std::size_t{1}, sample.size() / 2}) {
            if (cut > sample.size()) {
                continue;
            }
            NodeText<18> text(sample);
            // The view points into text's own units; for example, cut 150 of the 300-unit sample
            // must leave its last 150 units.
            text = text.View().substr(cut);
            EXPECT_EQ(text.View(), sample.substr(cut)) << sample.size() << " cut " << cut;
            NodeText<18> same(sample);
            same = same;
            EXPECT_EQ(same.View(), sample);
        }
    }
}

TEST(NodeText, OverwriteGivesRoomForExactlyTheLengthAsked) {
    NodeText<18> text(u"short");
    // From 5 units to 40: the pointer must have room for all 40, and View then reports exactly
    // those.
    char16_t* units = text.Overwrite(40);
    for (int i = 0; i < 40; ++i) {
        units[i] = u'z';
    }
    EXPECT_EQ(text.View(), std::u16string(40, u'z'));
    units = text.Overwrite(2);
    units[0] = u'o';
    units[1] = u'k';
    EXPECT_EQ(text.View(), u"ok");
}

}  // namespace
}  // namespace kvt::json
