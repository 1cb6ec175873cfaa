// Where a stored window position is put back: on a screen it stays; on none it comes onto the
// nearest screen, moved only as far as the frame must go to lie whole on it.
#include "ui/widgets/placement.h"

#include <gtest/gtest.h>

namespace {

struct PlacementRow {
    const char* name;
    QList<QRect> screens;
    QPoint stored;
    QPoint placed;
};

const QRect kLeft(0, 0, 1280, 1024);
const QRect kRight(1280, 0, 1920, 1080); // a second monitor to the right
const QSize kFrame(400, 340);

class Placement : public testing::TestWithParam<PlacementRow> {};

TEST_P(Placement, StaysOnAScreenOrComesOntoTheNearest) {
    const PlacementRow& row = GetParam();
    EXPECT_EQ(onScreen(row.stored, kFrame, row.screens), row.placed);
}

INSTANTIATE_TEST_SUITE_P(
    Rows, Placement,
    testing::Values(
        PlacementRow{"Inside", {kLeft}, {100, 200}, {100, 200}},
        PlacementRow{"TopLeftCorner", {kLeft}, {0, 0}, {0, 0}},
        // Partly off the right and bottom edges, but the title bar starts on the screen.
        PlacementRow{"PartlyOffTheRightAndBottom", {kLeft}, {1200, 1000}, {1200, 1000}},
        // The title bar above the top edge: only the top comes down.
        PlacementRow{"AboveTheTopEdge", {kLeft}, {300, -14}, {300, 0}},
        PlacementRow{"LeftOfTheLeftEdge", {kLeft}, {-60, 500}, {0, 500}},
        PlacementRow{"OnTheSecondMonitor", {kLeft, kRight}, {2000, 700}, {2000, 700}},
        // The second monitor is gone: the nearest screen is the first, the frame whole on it.
        PlacementRow{"OnAMonitorNoLongerThere", {kLeft}, {2000, 700}, {880, 684}},
        PlacementRow{"FarBelow", {kLeft, kRight}, {1500, 90000}, {1500, 740}},
        PlacementRow{
            "BetweenTwoScreensOfDifferentHeights", {kLeft, kRight}, {100, 1050}, {100, 684}},
        // A frame larger than the screen: its top-left corner at the screen's.
        PlacementRow{"LargerThanTheScreen", {QRect(0, 0, 320, 240)}, {-500, -500}, {0, 0}},
        PlacementRow{"NoScreenAtAll", {}, {-5, -5}, {-5, -5}}),
    [](const testing::TestParamInfo<PlacementRow>& info) { return info.param.name; });

} // namespace
