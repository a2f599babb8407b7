#include "runtime/core/testing/guest_test.h"
#include "title/game/message_objects/three_stage_object.h"

namespace three_stage_links_test {
class ThreeStageLinksTest : public GuestTest {};
TEST_F(ThreeStageLinksTest, Placeholder) { EXPECT_TRUE(true); }
}  // namespace three_stage_links_test
