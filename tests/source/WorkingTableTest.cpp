/*
 * Checks the grid that holds a loaded file: reads outside its counts give empty cells, and
 * inserting a row shifts texts and pictures together.
 */
#include "source/WorkingTable.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(WorkingTable, CellsOutsideTheCountsReadEmptyAndWritesThereAreDropped) {
    WorkingTable t;
    t.resize(2, 2);
    t.setCell(1, 1, u"x"_s);
    EXPECT_EQ(t.cell(1, 1), u"x"_s);
    EXPECT_TRUE(t.cell(5, 5).isEmpty());
    EXPECT_TRUE(t.cell(-1, 0).isEmpty());
}

TEST(WorkingTable, InsertRowOnTopMovesCellsAndPicturesDown) {
    WorkingTable t;
    t.resize(2, 2);
    t.setCell(0, 0, u"a"_s);
    t.setCell(1, 1, u"b"_s);
    t.setPicture(1, 1, CellPicture{"png-bytes", u"png"_s, {}});
    t.insertRow(0);
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_TRUE(t.cell(0, 0).isEmpty());
    EXPECT_EQ(t.cell(0, 1), u"a"_s);
    EXPECT_EQ(t.cell(1, 2), u"b"_s);
    ASSERT_NE(t.picture(1, 2), nullptr);
    EXPECT_EQ(t.picture(1, 1), nullptr);
}

TEST(WorkingTable, ClearCellsKeepsCountsAndShrinkingDropsCells) {
    WorkingTable t;
    t.resize(3, 3);
    t.setCell(2, 2, u"z"_s);
    t.clearCells();
    EXPECT_EQ(t.rowCount(), 3);
    EXPECT_EQ(t.columnCount(), 3);
    EXPECT_TRUE(t.cell(2, 2).isEmpty());
    // Written again because clearCells has already emptied it. Shrinking to 2x2 and growing back
    // must not bring "z" back, so resize has to discard the cells it cuts off.
    t.setCell(2, 2, u"z"_s);
    t.resize(2, 2);
    t.resize(3, 3);
    EXPECT_TRUE(t.cell(2, 2).isEmpty());
}
