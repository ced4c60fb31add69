#include "uCatalogueEdits.h"

#include "uDMData.h"
#include "uDataSet.h"
#include "uMoney.h"

#include <QComboBox>

#include <utility>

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
