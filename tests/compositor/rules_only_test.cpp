// A rules-only run draws nothing: every drawing call is still made and answered, but no pixel of
// any target changes. The back end says so from start-up to shutdown, and only then.
#include "platform/rules_only.h"

#include "compositor_fixture.h"

namespace compositor_test {
namespace {

TEST_F(CompositorTest, RulesOnlyDrawingTouchesNoPixel) {
    const int picture = AddImage(2, 2, Numbered(2, 2));
    plat::detail::SetDrawingOff(true);
    EXPECT_TRUE(plat::RulesOnly());
    plat::DrawImage(1, 1, picture, plat::DrawOpaque);
    plat::DrawImageRegion(0, 0, 0, 0, 2, 2, picture, plat::DrawTransparent, plat::Flip, 0);
    plat::DrawImageStretched(0, 0, kSide, kSide, picture, plat::DrawOpaque);
    plat::DrawBox(0, 0, kSide, kSide, 0xFFFFFFFFu, plat::BoxFilled);
    plat::ClearDrawTarget();
    EXPECT_EQ(Pixels(), Untouched());

    // The same calls with drawing on do change the target.
    plat::detail::SetDrawingOff(false);
    EXPECT_FALSE(plat::RulesOnly());
    plat::DrawBox(0, 0, kSide, kSide, 0xFFFFFFFFu, plat::BoxFilled);
    EXPECT_EQ(At(3, 3), 0xFFFFFFFFu);
}

TEST(RulesOnlyBackend, IsOnFromStartUpToShutdown) {
    plat::SelectBackend(plat::Backend::RulesOnly);
    EXPECT_FALSE(plat::RulesOnly());
    ASSERT_EQ(plat::InitPlatform(), 0);
    EXPECT_TRUE(plat::RulesOnly());
    plat::EndPlatform();
    EXPECT_FALSE(plat::RulesOnly());
    plat::SelectBackend(plat::Backend::Headless);
}

}  // namespace
}  // namespace compositor_test
