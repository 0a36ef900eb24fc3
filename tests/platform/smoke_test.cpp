#include "support/headless_test.h"
class Smoke : public tests::HeadlessTest {};
TEST_F(Smoke, Starts) { tests::startGraphics(); bgi::line(0,0,10,10); EXPECT_EQ(headless::pixel(5,5), 15); }
