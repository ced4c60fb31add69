/*
 * Write-off list window shared by books and periodicals. It has a quick-search row with copy and
 * reader code boxes, each with its picker. The filter and its length check come from TRejectRules,
 * and the delete restores the copy's state through TRejectRules::ListDelete. The two subclasses
 * only pass the kind's descriptor, report file, editor dialog and copy picker.
 */
#include "uRejectData.h"

#include "uBookRejectDataEdit.h"
#include "uDMData.h"
#include "uFindBook.h"
#include "uFindReader.h"
#include "uMagzRejectDataEdit.h"
#include "uMessages.h"
#include "uRejectRules.h"
#include "uVXForms.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

// Turns a picker dialog type into a plain function matching TCopyPicker; each call builds the
// dialog on the stack for one run.
template <class TPicker>
QString CopyPicker(QWidget* parent, const QString& preset)
{
    TPicker picker(parent);
    return RunPicker(picker, preset);
}

} // namespace

TFrmRejectData::TFrmRejectData(const TRejectDesc& desc, const QString& reportFile, TEditDialog edit, TCopyPicker pickCopy,
                               QWidget* parent)
    : TFrmCodeListData({desc.query, reportFile, THelpTopic::Reject, edit}, parent), m_desc(desc), m_pickCopy(pickCopy)
{
    const bool magz = desc.periodical;
    DataTable = desc.items->rejectTable;
    QLabel* label = nullptr;
    // The quick-search row serves for the copy box and search button. The button is then taken out
    // so that it can follow the reader box.
    QHBoxLayout* row = AddQuickSearch(magz ? QStringLiteral("期刊编号:") : QStringLiteral("图书编号:"), QStringLiteral("查询"),
                                      QString(), 120, &label, &EditBook, &SbtFind);
    FirstBox = EditBook;
    row->removeWidget(SbtFind);
    row->takeAt(row->count() - 1);   // the stretch, added again after the button
    SbtBook = NewToolButton(Panel1, "SbtBook", QStringLiteral("..."), magz ? QStringLiteral("选择期刊") : QStringLiteral("选择图书"));
    EditReader = new QLineEdit(Panel1);
    EditReader->setObjectName(QStringLiteral("EditReader"));
    EditReader->setFixedWidth(100);
    AttachKeyHandler(EditReader);
    SbtReader = NewToolButton(Panel1, "SbtReader", QStringLiteral("..."), QStringLiteral("选择读者"));
    row->addWidget(SbtBook);
    row->addSpacing(12);
    row->addWidget(new QLabel(QStringLiteral("读者编号:"), Panel1));
    row->addWidget(EditReader);
    row->addWidget(SbtReader);
    row->addWidget(SbtFind);
    row->addStretch();
    // Both boxes go through FormEventFilter for Enter and for the one-criterion focus rule.
    for (QLineEdit* box : {EditBook, EditReader})
        box->installEventFilter(this);
    ConnectGuarded(SbtFind, &QToolButton::clicked, &TFrmRejectData::SbtFindClick);
    ConnectGuarded(SbtBook, &QToolButton::clicked, &TFrmRejectData::SbtBookClick);
    ConnectGuarded(SbtReader, &QToolButton::clicked, &TFrmRejectData::SbtReaderClick);
}

TListDelete TFrmRejectData::ListDelete() const
{
    return TRejectRules::ListDelete(m_desc);
}

void TFrmRejectData::SbtFindClick()
{
    // Either refusal returns before OpenList, so the list keeps its current rows.
    if (!CheckInputText(Panel1))
        return;
    if (RefuseSearch(TRejectRules::FilterRefusal(m_desc, EditBook->text(), EditReader->text()), {EditBook, EditReader}))
        return;
    // Filter uses one criterion: a non-empty copy code wins over the reader code, and two empty
    // boxes give an empty condition.
    OpenList(TRejectRules::Filter(Db(), EditBook->text(), EditReader->text()));
}

void TFrmRejectData::SbtBookClick()
{
    // The kind's picker opens with the box's text as its preset; an empty result leaves the box
    // unchanged.
    const QString chosen = m_pickCopy(this, EditBook->text());
    if (!chosen.isEmpty())
        EditBook->setText(chosen);
    EditBook->setFocus();
}

void TFrmRejectData::SbtReaderClick()
{
    QString chosen;
    {
        TFrmFindReader picker(this);
        chosen = RunPicker(picker, EditReader->text());
    }
    if (!chosen.isEmpty())
        EditReader->setText(chosen);
    EditReader->setFocus();
}

bool TFrmRejectData::FormEventFilter(QObject* watched, QEvent* event)
{
    if (watched == EditBook || watched == EditReader) {
        // Enter runs the filter and is consumed, so it never reaches the base filter.
        if (event->type() == QEvent::KeyPress && IsPlainEnter(static_cast<QKeyEvent*>(event))) {
            SbtFindClick();
            return true;
        }
        // One criterion at a time: entering a box empties the other.
        if (event->type() == QEvent::FocusIn)
            (watched == EditBook ? EditReader : EditBook)->clear();
    }
    return TMDIBaseData::FormEventFilter(watched, event);
}

TFrmBookRejectData::TFrmBookRejectData(QWidget* parent)
    : TFrmRejectData(TRejectDesc::Books(), QStringLiteral("BookRejectData.rmf"), EditDialog<TFrmBookRejectDataEdit>,
                     CopyPicker<TFrmFindBook>, parent)
{
    setObjectName(QStringLiteral("FrmBookRejectData"));
    setWindowTitle(QStringLiteral("图书报废"));
}

TFrmMagzRejectData::TFrmMagzRejectData(QWidget* parent)
    : TFrmRejectData(TRejectDesc::Magz(), QStringLiteral("MagzRejectData.rmf"), EditDialog<TFrmMagzRejectDataEdit>,
                     CopyPicker<TFrmFindMagz>, parent)
{
    setObjectName(QStringLiteral("FrmMagzRejectData"));
    setWindowTitle(QStringLiteral("期刊报废"));
}
