// The HTML export read back through QTextDocument: the cell texts are text, the cell handler's
// markup is markup.

#include "DatasetExportFixture.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <gtest/gtest.h>

TEST_F(DatasetExport, HtmlEscapesBeforeTheCellHandlerWhichMayAddMarkup)
{
    TVXDataSetToHTML html;
    QList<std::tuple<int, int, QString>> calls;
    // Called for every cell, the caption row included. Rows and columns count from 1, and row 1
    // holds the captions. For Name cells below that row, the handler adds a background attribute
    // and wraps the text in bold tags. The text it receives is already escaped, so only its own
    // tags act as markup.
    html.OnFormatCell = [&](TVXDataSetToHTML*, int row, int col, const QString& field, QString& attrs, QString& data) {
        calls.append({row, col, field});
        if (field == u"Name" && row > 1) {
            attrs = u"bgcolor=\"#FFCC99\""_s;
            data = u"<b>"_s + data + u"</b>"_s;
        }
    };
    html.SaveToFile(shown, path(u"list.htm"_s));
    const QString page = fromGb(readAll(path(u"list.htm"_s)));
    EXPECT_TRUE(page.contains(u"charset=GB18030"_s));
    EXPECT_TRUE(page.contains(u"<table border = \"1\" rows = \"2\" bordercolor=\"#000000\" cellspacing=\"0\" cellpadding=\"2\">"_s));
    EXPECT_TRUE(page.contains(u"<td nowrap  >&nbsp </td>"_s));
    // Three rows of six columns, caption row included. Entry 6+5 is row 2, column 6.
    EXPECT_EQ(calls.size(), 6 * 3);
    EXPECT_EQ(calls.value(0), std::make_tuple(1, 1, u"Name"_s));
    EXPECT_EQ(calls.value(6 + 5), std::make_tuple(2, 6, u"Pic"_s));
    EXPECT_EQ(calls.last(), std::make_tuple(3, 6, u"Pic"_s));

    QTextDocument doc;
    doc.setHtml(page);
    QTextTable* table = nullptr;
    // Takes the first table frame under the document's root.
    for (QTextFrame* f : doc.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(f)))
            break;
    ASSERT_TRUE(table);
    ASSERT_EQ(table->rows(), 3);
    ASSERT_EQ(table->columns(), 6);
    // Selects from the cell's first to its last cursor position and collapses the whitespace in
    // between.
    auto cellText = [&](int r, int c) {
        QTextTableCell cell = table->cellAt(r, c);
        QTextCursor cur = cell.firstCursorPosition();
        cur.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
        return cur.selectedText().simplified();
    };
    const QStringList captions{u"名称"_s, u"说明"_s, u"备注"_s, u"数量"_s, u"日期"_s, u"图片"_s};
    for (int c = 0; c < 6; ++c)
        EXPECT_EQ(cellText(0, c), captions[c]);
    EXPECT_EQ(cellText(1, 0), u"张三"_s);
    EXPECT_EQ(cellText(1, 1), u"他说\"好\" <b>&"_s);   // text, not markup
    EXPECT_EQ(cellText(1, 2), kMemo);
    EXPECT_EQ(cellText(1, 4), u"2026-06-01"_s);
    // The handler's markup is markup.
    auto bold = [&](int r, int c) {
        // Weight of the first fragment in the cell's first block. It is bold only where the
        // handler's tags took effect, here the Name cell of the first data row.
        return table->cellAt(r, c).firstCursorPosition().block().begin().fragment().charFormat().fontWeight() >= QFont::Bold;
    };
    EXPECT_TRUE(bold(1, 0));
    EXPECT_FALSE(bold(1, 1));
}
