#include "uVXRctStr.h"

using namespace Qt::StringLiterals;

const QString TVXRctStr::ClassName = u"TVXRctStr"_s;
const QString TVXRctStr::StructureTable = u"tRctStr"_s;

namespace {
TSelectItemNameHook& hookSlot()
{
    static TSelectItemNameHook hook;
    return hook;
}
} // namespace

void SetSelectItemNameHook(TSelectItemNameHook hook) { hookSlot() = std::move(hook); }
const TSelectItemNameHook& SelectItemNameHook() { return hookSlot(); }

void TMstSections::Delete(int i) { m_items.erase(m_items.begin() + i); }
void TMstSections::Exchange(int a, int b) { (void)a; (void)b; }

QString SectionFieldName(const TMstSection& section, bool source) { (void)source; return section.FieldName; }
QString SectionTableName(const TMstSection& section) { return section.TableName; }
int FindSectionIndex(const TMstSections& sections, const QString& name) { (void)sections; (void)name; return -1; }
QString LookupPart(const QString& lookupKey, const QString& sourceColumn, const QString& fieldName)
{
    (void)lookupKey; (void)sourceColumn; (void)fieldName;
    return {};
}

TVXRctStr::TVXRctStr() : m_mstSections(this), m_findSections(this) {}
TVXRctStr::~TVXRctStr() { Close(); }
void TVXRctStr::ClearStructure() {}
void TVXRctStr::LoadStructure(const QString& code) { m_rctCode = code; }
void TVXRctStr::SaveStructure(const QString& code) { (void)code; }
void TVXRctStr::ReadStructure(TDataSet* dataSet) { (void)dataSet; }
void TVXRctStr::WriteStructure(TDataSet* dataSet) { (void)dataSet; }
void TVXRctStr::CopyStructure(TVXStream* stream, TVXStreamable* read) { (void)stream; (void)read; }
void TVXRctStr::OpenStructure(const QString& code, TSqlDataSet* query) { (void)code; (void)query; }
void TVXRctStr::SetItemIndexField(const QString& code, bool withLineNumbers) { (void)code; (void)withLineNumbers; }
void TVXRctStr::BuildWhere(const TSqlCondition& condition, TSqlDataSet* query, int topRows)
{
    (void)condition; (void)query; (void)topRows;
}
bool TVXRctStr::SaveBill(const TSqlCondition& condition, bool update) { (void)condition; (void)update; return false; }
void TVXRctStr::FieldSetText(TField* field, const QString& text) { field->SetAsString(text); }
void TVXRctStr::ApplyDefaults() {}
void TVXRctStr::WriteProperties(TVXPropList& props) const { (void)props; }
void TVXRctStr::ReadProperties(const TVXPropList& props) { (void)props; }
void TVXRctStr::DoOnNewRecord() { TVxMemTable::DoOnNewRecord(); }
void TVXRctStr::DoAfterInsert() { TVxMemTable::DoAfterInsert(); }
void TVXRctStr::DoAfterDelete() { TVxMemTable::DoAfterDelete(); }
void TVXRctStr::DoAfterOpen() { TVxMemTable::DoAfterOpen(); }
