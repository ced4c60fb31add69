#pragma once

// A data-aware grid on a form over a small memory table (Id, Name, Price, Flag), shown and
// focused, with the message seam scripted.

#include "GuiScript.h"
#include "ScriptedSeam.h"
#include "uVXDBGrid.h"
#include "uVxMemTable.h"

#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

class DBGridFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        table.FieldDefs().Add(QStringLiteral("Id"), ftInteger);
        table.FieldDefs().Add(QStringLiteral("Name"), ftString, 20);
        table.FieldDefs().Add(QStringLiteral("Price"), ftCurrency);
        table.FieldDefs().Add(QStringLiteral("Flag"), ftBoolean);
        table.Open();
        form.resize(640, 400);
        grid = new TVXDBGrid(&form);
        grid->setGeometry(10, 40, 600, 300);
        QFont f(QStringLiteral("Noto Sans CJK SC"));
        f.setPointSize(9);
        grid->setFont(f);
        grid->SetTitleFont(f);
    }

    // Appends records named by the list (Id 1, 2, ...; Price Id × 1.5; Flag on odd Ids).
    void fill(const QStringList& names)
    {
        int id = table.RecordCount();
        for (const QString& n : names) {
            ++id;
            table.AppendRecord({id, n, double(id) * 1.5, id % 2 == 1});
        }
        table.First();
    }

    void show()
    {
        grid->SetDataSource(&source);
        ShowActive(form);
        grid->setFocus();
        QApplication::processEvents();
    }

    // Keys go to whatever has the focus (the grid, its editor or the find box).
    void key(int k, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        QWidget* w = QApplication::focusWidget();
        QTest::keyClick(w ? w : grid, Qt::Key(k), mods);
    }
    // Typed characters, each as a key press and release with its text (any script).
    void type(const QString& text)
    {
        for (QChar ch : text) {
            QWidget* w = QApplication::focusWidget();
            if (!w)
                w = grid;
            const int k = ch.unicode() < 128 ? QKeySequence(QString(ch).toUpper())[0].key() : int(Qt::Key_unknown);
            QKeyEvent press(QEvent::KeyPress, k, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(w, &press);
            QKeyEvent release(QEvent::KeyRelease, k, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &release);
        }
    }

    QString name() const { return table.FieldByName(QStringLiteral("Name"))->AsString(); }
    int id() const { return table.FieldByName(QStringLiteral("Id"))->AsInteger(); }
    // The centre of a data cell (data column, grid row).
    QPoint cellCentre(int dataCol, int row) const
    {
        return grid->CellRect(dataCol + grid->IndicatorOffset(), row).center();
    }
    bool editorOpen() const { return grid->InplaceEditor() && grid->InplaceEditor()->isVisible(); }

    TScriptedSeam seam;
    TVxMemTable table;
    TDataSource source{&table};
    QWidget form;
    TVXDBGrid* grid = nullptr;
};
