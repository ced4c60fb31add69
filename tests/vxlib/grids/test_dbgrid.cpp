#include "DBGridFixture.h"

#include "QtPrinters.h"
#include "uVXBeep.h"
#include "uVXColors.h"
#include "uVXTools.h"

#include <QMenu>
#include <QScrollBar>

using namespace Qt::StringLiterals;

namespace {

const QStringList kNames{u"张三"_s, u"李四"_s, u"王五"_s, u"赵六"_s, u"钱七"_s};

class DBGridRecords : public DBGridFixture {};

TEST_F(DBGridRecords, ShowsOneRowPerRecordAndFollowsTheCursor)
{
    fill(kNames);
    show();
    EXPECT_EQ(grid->DataColCount(), 4);
    EXPECT_EQ(grid->ColCount(), 5);
    EXPECT_EQ(grid->RowCount(), 1 + 5);
    EXPECT_EQ(grid->Row(), 1);
    table.MoveBy(3);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(grid->verticalScrollBar()->value(), 4);
    grid->grab().save(u"/tmp/dbgrid_records.png"_s);
}

} // namespace
