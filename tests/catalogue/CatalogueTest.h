#pragma once

// What the catalogue's window tests share over AppDbTest: a column of query rows, the rows a
// list window holds, leaving a box as an operator does, and a picker's 增加 through an editor.

#include "AppDbTest.h"
#include "uSqlDataSet.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTest>

#include <functional>

class CatalogueTest : public AppDbTest {
protected:
    // The first column of every row `sql` answers, as text.
    QStringList values(const QString& sql, const QVariantList& binds = {})
    {
        QStringList out;
        auto q = db().exec(sql, binds);
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Every row of `data` from the first, each as `text` makes it; the current row stays.
    static QStringList ListedRows(TSqlDataSet* data, const std::function<QString(TSqlDataSet*)>& text)
    {
        QStringList out;
        if (data->IsEmpty())
            return out;
        const TBookmark here = data->GetBookmark();
        data->First();
        while (!data->Eof()) {
            out << text(data);
            data->Next();
        }
        data->GotoBookmark(here);
        return out;
    }
    // Every row's `column` of `data`, from the first.
    static QStringList ListedRows(TSqlDataSet* data, const QString& column)
    {
        return ListedRows(data, [&column](TSqlDataSet* d) { return d->FieldByName(column)->AsString(); });
    }
    // Leaves `box` as an operator does, with Tab.
    static void leave(QWidget* box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // Puts `text` into the line edit `box`, then leaves it with Tab.
    static void leave(QWidget* box, const QString& text)
    {
        box->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(box))
            e->setText(text);
        QTest::keyClick(box, Qt::Key_Tab);
    }
    // A picker whose 增加 opens the editor TEditor through `hook`: typed `typed`, the editor filled
    // by `fill` and saved, the picker lists the one new row and answers its code `code`. Without
    // the hook 增加 is hidden.
    template <class TPicker, class TEditor>
    static void ExpectPickerAddsThroughEditor(std::function<void(QWidget*)>& hook, const QString& typed,
                                              const std::function<void(TEditor*)>& fill, const QString& code)
    {
        hook = [](QWidget* parent) {
            TEditor editor(parent);
            editor.AddMode = 1;
            editor.exec();
        };
        TPicker picker;
        ShowActive(picker);
        EXPECT_TRUE(picker.BtAdd->isVisible());
        TModalScript script;
        script.then<TEditor>([&fill](TEditor* dlg) {
            fill(dlg);
            dlg->BtSaveExit->click();
        });
        picker.Edit1->setText(typed);
        picker.BtAdd->click();
        EXPECT_TRUE(script.finished());
        EXPECT_FALSE(script.forcedClose());
        ASSERT_NE(picker.Rows(), nullptr);
        ASSERT_EQ(picker.Rows()->rowCount(), 1);
        picker.BtConfirm->click();
        EXPECT_EQ(picker.ResultCode, code);
        hook = {};
        TPicker without;
        EXPECT_TRUE(without.BtAdd->isHidden());
    }
};
