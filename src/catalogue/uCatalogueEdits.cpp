/*
 * Free builders shared by the catalogue forms. Each box, list or radio button they create is
 * named, placed on the given panel and hooked to the form's key handler. The other helpers put a
 * box beside its picker button, chain the tab order, load the six lookup lists from their tables
 * and store money text into a field.
 */
#include "uCatalogueEdits.h"

#include "uDMData.h"
#include "uDataSet.h"
#include "uBaseD.h"
#include "uMoney.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QButtonGroup>
#include <QLineEdit>
#include <QRadioButton>
#include <QToolButton>

#include <tuple>
#include <utility>

QLineEdit* NewCatalogueBox(TFrmBaseD* form, QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    form->AttachKeyHandler(e);
    return e;
}

QComboBox* NewCatalogueCombo(TFrmBaseD* form, QWidget* parent, const char* name)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    form->AttachKeyHandler(c);
    return c;
}

QWidget* WithPickButton(QWidget* parent, QWidget* box, QToolButton* button)
{
    auto* holder = new QWidget(parent);
    auto* h = new QHBoxLayout(holder);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    h->addWidget(box);
    h->addWidget(button);
    return holder;
}

void NewRadioPair(TFrmBaseD* form, QWidget* parent, QRadioButton** first, const char* firstName, const QString& firstText,
                  QRadioButton** second, const char* secondName, const QString& secondText)
{
    // The group belongs to form, not to the panel, and makes the two buttons exclusive.
    auto* group = new QButtonGroup(form);
    for (auto [button, name, text] : {std::tuple(first, firstName, &firstText), std::tuple(second, secondName, &secondText)}) {
        *button = new QRadioButton(*text, parent);
        (*button)->setObjectName(QString::fromLatin1(name));
        group->addButton(*button);
        form->AttachKeyHandler(*button);
    }
}

QWidget* NewIssueKindCell(TFrmBaseD* form, QWidget* parent, QRadioButton** rbx, QRadioButton** rbg)
{
    NewRadioPair(form, parent, rbx, "Rbx", QStringLiteral("现刊"), rbg, "Rbg", QStringLiteral("过刊"));
    auto* cell = new QWidget(parent);
    auto* row = new QHBoxLayout(cell);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(*rbx);
    row->addWidget(*rbg);
    row->addStretch();
    return cell;
}

// Links each control to the next one. A span of fewer than two links nothing, and the i + 1 < size
// test keeps the unsigned index from wrapping on an empty span.
void ChainTabOrder(std::span<QWidget* const> order)
{
    for (size_t i = 0; i + 1 < order.size(); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

// Each list is reloaded in its table's Id order. clear() stops a second fill from duplicating
// items, and the empty current text leaves the row's value for rowChanged to put in.
void FillCatalogueLookups(QComboBox* posi, QComboBox* lang, QComboBox* print, QComboBox* size, QComboBox* grade,
                          QComboBox* attach)
{
    const std::pair<QComboBox*, const char*> lists[] = {{posi, "Bookposi"},   {lang, "BookLang"},
                                                        {print, "BookPrint"}, {size, "BookSize"},
                                                        {grade, "Bookgrade"}, {attach, "Bookattch"}};
    for (const auto& [combo, table] : lists) {
        combo->clear();
        auto q = Db().exec(QStringLiteral("SELECT Code FROM %1 ORDER BY Id").arg(QLatin1StringView(table)));
        while (q.next())
            combo->addItem(q.value(0).toString());
        combo->setCurrentText(QString());
    }
}

// Example: " 12.5 " is trimmed, parsed and stored as 12.5; "abc" fails to parse and goes to
// SetText, leaving it to the field's own conversion.
void PutMoneyText(TField* field, const QString& text)
{
    const QString t = text.trimmed();
    TMoney m;
    if (t.isEmpty())
        field->Clear();
    else if (TMoney::parse(t, &m))
        field->SetAsVariant(m.toDouble());
    else
        field->SetText(t);
}
