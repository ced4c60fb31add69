// The caption a window's message gives a box, from the labels around it as windows lay them
// out, and the box whose text the database cannot store.

#include "uVXForms.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

// Each case builds its own layout and checks BoxCaption against the expected caption. The trailing
// colon, either ASCII or full-width, is dropped, and so is the ampersand of a mnemonic: "电话(&T)："
// becomes "电话(T)".
TEST(BoxCaption, ComesFromTheLabelTheWindowPutsBesideTheBox)
{
    struct Case {
        const char* what;
        // Builds the window's layout and returns the box asked about.
        std::function<QWidget*(QWidget*)> build;
        QString caption;
    };
    const Case cases[] = {
        {"a form row",
         [](QWidget* w) {
             auto* form = new QFormLayout(w);
             auto* box = new QLineEdit(w);
             // The first row's label sits in the same form but must not be picked; only the label
             // in the box's own row counts.
             form->addRow(QStringLiteral("名称:"), new QLineEdit(w));
             form->addRow(QStringLiteral("电话(&T)："), box);
             return box;
         },
         QStringLiteral("电话(T)")},
        {"a grid cell to the left",
         [](QWidget* w) {
             auto* grid = new QGridLayout(w);
             auto* box = new QLineEdit(w);
             grid->addWidget(new QLabel(QStringLiteral("读者编号:"), w), 1, 0);
             grid->addWidget(new QLineEdit(w), 1, 1);
             // Row 1 has a label at column 0, but this box's label is at column 2 of row 2, so the
             // caption comes from the cell just left of the box in its own row, not from the first
             // column.
             grid->addWidget(new QLabel(QStringLiteral("图书编号 (条形码):"), w), 2, 2);
             grid->addWidget(box, 2, 3);
             return box;
         },
         QStringLiteral("图书编号 (条形码)")},
        {"a grid cell holding no label",
         [](QWidget* w) {
             auto* grid = new QGridLayout(w);
             auto* box = new QLineEdit(w);
             // The cell to the left holds another edit rather than a label, so the caption is an
             // empty QString and never that neighbour's text.
             grid->addWidget(new QLineEdit(w), 0, 0);
             grid->addWidget(box, 0, 1);
             return box;
         },
         QString()},
        {"a row, past its spacing",
         [](QWidget* w) {
             auto* row = new QHBoxLayout(w);
             auto* box = new QLineEdit(w);
             row->addWidget(new QLabel(QStringLiteral("编号/姓名:"), w));
             // The spacing item between the label and the box is passed over when looking left for
             // the label.
             row->addSpacing(8);
             row->addWidget(box);
             return box;
         },
         QStringLiteral("编号/姓名")},
        {"a box leading a row in a grid cell",
         [](QWidget* w) {
             auto* grid = new QGridLayout(w);
             auto* row = new QHBoxLayout;
             auto* box = new QLineEdit(w);
             row->addWidget(box);
             // The label after the box ("元/天") is not taken; the caption comes from the grid cell
             // left of the row that the box leads.
             row->addWidget(new QLabel(QStringLiteral("元/天"), w));
             grid->addWidget(new QLabel(QStringLiteral("图书:"), w), 0, 0);
             grid->addLayout(row, 0, 1);
             return box;
         },
         QStringLiteral("图书")},
        {"a label above in a column",
         [](QWidget* w) {
             auto* column = new QVBoxLayout(w);
             auto* box = new QPlainTextEdit(w);
             column->addWidget(new QLabel(QStringLiteral("备注"), w));
             column->addWidget(box);
             return box;
         },
         QStringLiteral("备注")},
        {"a buddy anywhere",
         [](QWidget* w) {
             auto* column = new QVBoxLayout(w);
             auto* label = new QLabel(QStringLiteral("出版社(&P):"), w);
             auto* box = new QLineEdit(w);
             // The box comes before its label in the column, yet the buddy link still supplies the
             // caption wherever the label sits.
             column->addWidget(box);
             column->addWidget(label);
             label->setBuddy(box);
             return box;
         },
         QStringLiteral("出版社(P)")},
        {"the box of a combo box",
         [](QWidget* w) {
             auto* form = new QFormLayout(w);
             auto* combo = new QComboBox(w);
             combo->setEditable(true);
             form->addRow(QStringLiteral("类别:"), combo);
             // The widget asked about is the combo's own line edit, so the caption has to be found
             // through the combo that holds it in the form row.
             return combo->lineEdit();
         },
         QStringLiteral("类别")},
        {"a note after the colon and blanks between the characters",
         [](QWidget* w) {
             auto* grid = new QGridLayout(w);
             auto* code = new QLineEdit(w);
             auto* box = new QLineEdit(w);
             grid->addWidget(new QLabel(QStringLiteral("书籍编号:(条形码)"), w), 0, 0);
             grid->addWidget(code, 0, 1);
             // Blanks between Chinese characters are removed, so "作  者:" gives "作者".
             grid->addWidget(new QLabel(QStringLiteral("作  者:"), w), 1, 0);
             grid->addWidget(box, 1, 1);
             // Checked here because each builder returns only one box; text after the colon is
             // dropped, so "书籍编号:(条形码)" gives "书籍编号".
             EXPECT_EQ(BoxCaption(code), QStringLiteral("书籍编号"));
             return box;
         },
         QStringLiteral("作者")},
        {"a box with its picker button in a holder of their own",
         [](QWidget* w) {
             auto* grid = new QGridLayout(w);
             auto* holder = new QWidget(w);
             auto* row = new QHBoxLayout(holder);
             auto* box = new QLineEdit(holder);
             row->addWidget(box);
             // The box leads a holder widget shared with a tool button, so the label left of the
             // holder's grid cell applies to the box.
             row->addWidget(new QToolButton(holder));
             grid->addWidget(new QLabel(QStringLiteral("分类号:"), w), 0, 0);
             grid->addWidget(holder, 0, 1);
             return box;
         },
         QStringLiteral("分类号")},
        {"a box after another in a holder",
         [](QWidget* w) {
             auto* grid = new QGridLayout(w);
             auto* holder = new QWidget(w);
             auto* row = new QHBoxLayout(holder);
             auto* box = new QLineEdit(holder);
             row->addWidget(new QLineEdit(holder));
             // Here the box follows another edit inside the holder, so it is not given the
             // holder's label and the expected caption is empty.
             row->addWidget(box);
             grid->addWidget(new QLabel(QStringLiteral("分类号:"), w), 0, 0);
             grid->addWidget(holder, 0, 1);
             return box;
         },
         QString()},
        {"the English words of a caption keep their blank",
         [](QWidget* w) {
             auto* form = new QFormLayout(w);
             auto* box = new QLineEdit(w);
             // A blank between Latin words is kept, unlike the blanks removed between Chinese
             // characters.
             form->addRow(QStringLiteral("E mail 地址:"), box);
             return box;
         },
         QStringLiteral("E mail 地址")},
        {"no label: its accessible name",
         [](QWidget* w) {
             auto* bar = new QToolBar(w);
             auto* box = new QLineEdit(bar);
             // A box on a toolbar has no label near it, so its accessible name is used as the
             // caption.
             box->setAccessibleName(QStringLiteral("查找内容"));
             bar->addWidget(box);
             return box;
         },
         QStringLiteral("查找内容")},
    };
    for (const Case& c : cases) {
        // A fresh window for each case keeps earlier cases' widgets out of the search; Qt parent
        // ownership deletes everything the case built when the window goes out of scope.
        QWidget window;
        QWidget* box = c.build(&window);
        EXPECT_EQ(BoxCaption(box), c.caption) << c.what;
    }
}

TEST(BoxCaption, TheFirstBoxTheDatabaseCannotStoreIsFoundAndOthersAreNot)
{
    QWidget window;
    auto* form = new QFormLayout(&window);
    // This box holds a NUL but is read-only, and the first check expects nullptr, so read-only
    // boxes are not reported.
    auto* readOnly = new QLineEdit(QStringLiteral("a") + QChar(u'\0'), &window);
    readOnly->setReadOnly(true);
    auto* spin = new QSpinBox(&window);
    // These characters lie outside the Basic Multilingual Plane and are stored as valid surrogate
    // pairs, so they count as storable.
    auto* name = new QLineEdit(QStringLiteral("𠀋😀"), &window);
    auto* memo = new QPlainTextEdit(&window);
    auto* code = new QLineEdit(&window);
    form->addRow(QStringLiteral("显示:"), readOnly);
    form->addRow(QStringLiteral("数量:"), spin);
    form->addRow(QStringLiteral("名称:"), name);
    form->addRow(QStringLiteral("备注:"), memo);
    form->addRow(QStringLiteral("编号:"), code);
    EXPECT_EQ(FirstUnstorableBox(&window), nullptr);
    // A lone high surrogate (0xD800) with no low half makes this box unstorable.
    code->setText(QStringLiteral("B") + QChar(0xD800));
    EXPECT_EQ(FirstUnstorableBox(&window), code);
    memo->setPlainText(QStringLiteral("第一行\n") + QChar(u'\0'));
    // Both memo and code now hold bad text, and memo, the earlier of the two in the form, is
    // returned.
    EXPECT_EQ(FirstUnstorableBox(&window), memo);
    // One box asked about alone.
    EXPECT_EQ(FirstUnstorableBox(code), code);
    // A single box passed on its own is checked by itself; name holds only valid surrogate pairs,
    // so the result is nullptr.
    EXPECT_EQ(FirstUnstorableBox(name), nullptr);
}
