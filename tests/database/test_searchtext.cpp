// The limit of a search box's text: the widest column the box looks in, as the schema gives it;
// a longer text is refused in the program's words, counted in characters as the engines count
// them.

#include "uSearchText.h"

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

TEST(SearchText, TheLimitIsTheWidestColumnTheBoxLooksIn)
{
    struct Case {
        QString table;
        QStringList columns;
        int limit;
    };
    const QList<Case> cases{
        {u"Bookinfo"_s, {u"Name"_s}, 100},
        {u"bookinfo"_s, {u"NAME"_s}, 100},
        {u"Bookinfo"_s, {u"Code"_s, u"Scode"_s}, 30},
        {u"Bookinfo"_s, {u"Code"_s, u"Name"_s, u"Scode"_s, u"Py"_s}, 100},
        {u"Readerinfo"_s, {u"Code"_s, u"Name"_s}, 20},
        {u"Readerinfo"_s, {u"Code"_s, u"Name"_s, u"Py"_s, u"Wb"_s, u"Wbh"_s}, 50},
        {u"Magzinfo"_s, {u"SortCode"_s}, 20},
        // A memo has no width; nor has a box that names no column.
        {u"Bookinfo"_s, {u"Name"_s, u"Remarks"_s}, TSearchText::FreeTextLimit},
        {u"Bookinfo"_s, {}, TSearchText::FreeTextLimit},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSearchText::Limit(c.table, c.columns), c.limit) << c.table.toStdString() << " " << c.columns.join(u',').toStdString();
}

TEST(SearchText, ATextLongerThanItsLimitIsRefusedNamingItsBox)
{
    const QString far = QString::fromUcs4(U"\U00020000");   // one character, two UTF-16 units
    struct Case {
        QString text;
        bool refused;
    };
    const QList<Case> cases{
        {QString(100, u'书'), false},
        {QString(101, u'书'), true},
        {QString(1700, u'书'), true},
        {u"  "_s + QString(100, u'a') + u"  "_s, false},
        {far.repeated(100), false},
        {far.repeated(101), true},
        {QString(), false},
    };
    for (const Case& c : cases) {
        const TSearchText::TRefusal r = TSearchText::Refusal(c.text, u"Bookinfo"_s, {u"Name"_s});
        EXPECT_EQ(bool(r), c.refused) << c.text.size();
        EXPECT_EQ(r.box, c.refused ? 0 : -1) << c.text.size();
        if (c.refused) {
            EXPECT_EQ(r.Message(u"中文名称"_s), u"输入的中文名称超过100个字符！"_s);
        }
    }
    // The first box whose text is too long for it, by its place among the boxes; a box without
    // a caption is the search's content.
    const TSearchText::TRefusal second = TSearchText::Refusal({{QString(30, u'x'), u"Bookinfo"_s, {u"Code"_s}},
                                                              {QString(21, u'x'), u"Bookinfo"_s, {u"SortCode"_s}},
                                                              {QString(101, u'x'), u"Bookinfo"_s, {u"Name"_s}}});
    EXPECT_EQ(second.box, 1);
    EXPECT_EQ(second.limit, 20);
    EXPECT_EQ(second.Message(u"分类号"_s), u"输入的分类号超过20个字符！"_s);
    EXPECT_EQ(second.Message(QString()), u"输入的查询内容超过20个字符！"_s);
    EXPECT_FALSE(TSearchText::Refusal({{QString(30, u'x'), u"Bookinfo"_s, {u"Code"_s}}, {{}, u"Bookinfo"_s, {u"Name"_s}}}));
}

// An editor's box refuses a text its column cannot take in the same words, naming the box.
TEST(SearchText, AnEditorsBoxRefusesATextLongerThanItsColumnNamingTheBox)
{
    const QString far = QString::fromUcs4(U"\U00020000");
    struct Case {
        QString caption, text, table, column, refusal;
    };
    const QList<Case> cases{
        {u"ISBN号"_s, QString(20, u'7'), u"Bookinfo"_s, u"BookIsbn"_s, {}},
        {u"ISBN号"_s, QString(21, u'7'), u"Bookinfo"_s, u"BookIsbn"_s, u"输入的ISBN号超过20个字符！"_s},
        {u"ISBN号"_s, u" "_s + QString(20, u'7') + u"\t"_s, u"BookinfoPre"_s, u"BookIsbn"_s, {}},
        {u"ISSN号"_s, far.repeated(20), u"Magzinfo"_s, u"BookIsbn"_s, {}},
        {u"ISSN号"_s, far.repeated(21), u"MagzOrder"_s, u"BookIsbn"_s, u"输入的ISSN号超过20个字符！"_s},
        {u"中文名称"_s, QString(101, u'书'), u"BookShort"_s, u"Name"_s, u"输入的中文名称超过100个字符！"_s},
        {u"ISBN号"_s, QString(), u"Bookinfo"_s, u"BookIsbn"_s, {}},
        // A memo takes a text longer than any search's limit; a number has no width either.
        {u"内容简介"_s, QString(TSearchText::FreeTextLimit + 1, u'书'), u"Bookinfo"_s, u"Remarks"_s, {}},
        {u"书籍价格"_s, QString(30, u'9'), u"Bookinfo"_s, u"BookPrice"_s, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TSearchText::EntryRefusal(c.caption, c.text, c.table, c.column), c.refusal)
            << c.table.toStdString() << " " << c.text.size();
}
