// The ISBN and ISSN boxes of the editors of books, pre-catalogue records, periodicals, book orders
// and subscriptions, on both engines: a number copied whole from a printed label, longer than its
// column takes, is refused before the save with the box's caption and the limit, as the search
// boxes refuse a text too long; nothing is written, the text stays in the box for the librarian to
// shorten, and the shortened number then saves.

#include "CatalogueTest.h"
#include "uBookDataEdit.h"
#include "uBookDataPreEdit.h"
#include "uMagzDataEdit.h"
#include "uOrderDataEdit.h"

#include <QLineEdit>
#include <QPushButton>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace {
class IsbnBoxTest : public CatalogueTest {
protected:
    void SetUp() override
    {
        AppDbTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        db().exec(u"INSERT INTO Type (sKey, SortCode, SortName, ParentKey) VALUES ('zzB', 'ZB', '测试乙', '00')"_s);
    }
};

// An editor to add a row with; its required boxes filled for the n-th row (titled "标签书n"),
// giving its ISBN (ISSN) box.
struct TEditorCase {
    const char* what;
    std::function<std::unique_ptr<TFrmBaseDataEdit>()> make;
    std::function<QLineEdit*(TFrmBaseDataEdit&, int n)> fill;
    QString table;
    QString refusal;
};

template <class TEditor>
std::function<std::unique_ptr<TFrmBaseDataEdit>()> editor()
{
    return [] { return std::make_unique<TEditor>(); };
}

// The catalogue's editors: code (where the rows have one), title and class.
QLineEdit* fillCatalogue(TFrmBaseDataEdit& dlg, int n)
{
    auto& e = dynamic_cast<TFrmCatalogueDataEdit&>(dlg);
    if (e.EditCode->isVisible())
        e.EditCode->setText(u"N%1"_s.arg(n));
    e.EditName->setText(u"标签书%1"_s.arg(n));
    e.EditSort->setText(u"ZB"_s);
    return e.EditISBN;
}

// The order editors: number and title.
QLineEdit* fillOrder(TFrmBaseDataEdit& dlg, int n)
{
    auto& e = dynamic_cast<TFrmOrderDataEdit&>(dlg);
    e.EditCode->setText(u"D%1"_s.arg(n));
    e.EditName->setText(u"标签书%1"_s.arg(n));
    return qobject_cast<QLineEdit*>(e.Control(u"BookIsbn"_s));
}
} // namespace

TEST_P(IsbnBoxTest, ANumberLongerThanItsColumnIsRefusedBeforeTheSaveAndKept)
{
    const QString isbnTooLong = u"输入的ISBN号超过20个字符！"_s;
    const QString issnTooLong = u"输入的ISSN号超过20个字符！"_s;
    const TEditorCase editors[] = {
        {"book", editor<TFrmBookDataEdit>(), fillCatalogue, u"Bookinfo"_s, isbnTooLong},
        {"pre-catalogue", editor<TFrmBookPreDataEdit>(), fillCatalogue, u"BookinfoPre"_s, isbnTooLong},
        {"periodical", editor<TFrmMagzDataEdit>(), fillCatalogue, u"Magzinfo"_s, issnTooLong},
        {"book order", editor<TFrmBookShortDataEdit>(), fillOrder, u"BookShort"_s, isbnTooLong},
        {"subscription", editor<TFrmMagzOrderDataEdit>(), fillOrder, u"MagzOrder"_s, issnTooLong},
    };
    // A label's number with its class (21 characters) and a label copied whole, each shortened
    // afterwards; the number cut to 20 with blanks around it; characters beyond the first plane,
    // each counted once as the engines count them.
    const QString label = u"978-7-111-54742-6/TP3"_s;
    const QString far = QString::fromUcs4(U"\U00020000");
    struct Typed {
        QString text;
        QString shortened;   // empty: the text fits and is stored trimmed
    };
    const Typed typed[] = {
        {label, label.chopped(1)},
        {u"ISBN 978-7-111-54742-6 定价:79.00"_s, u"978-7-111-54742-6"_s},
        {far.repeated(21), far.repeated(20)},
        {u"  "_s + label.chopped(1) + u"  "_s, {}},
        {far.repeated(20), {}},
    };
    for (const TEditorCase& c : editors) {
        SCOPED_TRACE(c.what);
        int n = 0;
        for (const Typed& t : typed) {
            SCOPED_TRACE(t.text.toStdString());
            const QString name = u"标签书%1"_s.arg(++n);
            seam.clear();
            std::unique_ptr<TFrmBaseDataEdit> dlg = c.make();
            dlg->AddMode = 1;
            ShowActive(*dlg);
            QLineEdit* box = c.fill(*dlg, n);
            ASSERT_NE(box, nullptr);
            box->setText(t.text);
            dlg->BtSaveExit->click();
            const auto stored = [&] {
                return values(u"SELECT BookIsbn FROM %1 WHERE Name = ?"_s.arg(c.table), {name});
            };
            if (!t.shortened.isEmpty()) {
                EXPECT_EQ(seam.texts(), QStringList{c.refusal});
                EXPECT_TRUE(dlg->isVisible());
                EXPECT_EQ(box->text(), t.text);
                EXPECT_EQ(QApplication::focusWidget(), box);
                EXPECT_TRUE(stored().isEmpty());
                seam.clear();
                box->setText(t.shortened);
                dlg->BtSaveExit->click();
            }
            EXPECT_TRUE(seam.texts().isEmpty()) << seam.texts().join(u'|').toStdString();
            EXPECT_EQ(stored(), QStringList{t.shortened.isEmpty() ? t.text.trimmed() : t.shortened});
            EXPECT_FALSE(dlg->isVisible());
            db().exec(u"DELETE FROM %1 WHERE Name = ?"_s.arg(c.table), {name});
        }
    }
}

ZERDO_INSTANTIATE_ENGINES(IsbnBoxTest);
