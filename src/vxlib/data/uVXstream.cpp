#include "uVXstream.h"

void TVXPropList::AddText(const QString& name, const QString& v) { (void)name; (void)v; }
void TVXPropList::AddInteger(const QString& name, qint64 v) { (void)name; (void)v; }
void TVXPropList::AddBoolean(const QString& name, bool v) { (void)name; (void)v; }
void TVXPropList::AddFloat(const QString& name, double v) { (void)name; (void)v; }
void TVXPropList::AddBinary(const QString& name, const QByteArray& v) { (void)name; (void)v; }
void TVXPropList::AddCollection(const QString& name, const QList<TVXPropList>& items) { (void)name; (void)items; }
const TVXPropValue* TVXPropList::find(const QString& name) const { (void)name; return nullptr; }
QString TVXPropList::Text(const QString& name, const QString& def) const { (void)name; return def; }
qint64 TVXPropList::Integer(const QString& name, qint64 def) const { (void)name; return def; }
bool TVXPropList::Boolean(const QString& name, bool def) const { (void)name; return def; }
double TVXPropList::Float(const QString& name, double def) const { (void)name; return def; }
QByteArray TVXPropList::Binary(const QString& name) const { (void)name; return {}; }
QList<TVXPropList> TVXPropList::Items(const QString& name) const { (void)name; return {}; }

TVXStreamable::~TVXStreamable() = default;

TVXComponentOwner::TVXComponentOwner() = default;
TVXComponentOwner::~TVXComponentOwner() = default;
void TVXComponentOwner::Insert(TVXStreamable* component) { (void)component; }
TVXStreamable* TVXComponentOwner::Adopt(std::unique_ptr<TVXStreamable> component) { (void)component; return nullptr; }
void TVXComponentOwner::Remove(TVXStreamable* component) { (void)component; }
int TVXComponentOwner::IndexOf(const TVXStreamable* component) const { (void)component; return -1; }
TVXStreamable* TVXComponentOwner::FindComponent(const QString& name) const { (void)name; return nullptr; }

void RegisterStreamClass(const QString& className, TVXStreamFactory factory) { (void)className; (void)factory; }
bool IsStreamClassRegistered(const QString& className) { (void)className; return false; }
QByteArray EncodeVXStream(const QList<TVXStreamRecord>& records) { (void)records; return {}; }
QList<TVXStreamRecord> DecodeVXStream(const QByteArray& bytes) { (void)bytes; return {}; }

TVXStream::TVXStream(TVXComponentOwner* owner) : m_owner(owner) {}
TVXStream::~TVXStream() = default;
void TVXStream::AddComponent(TVXStreamable* component) { (void)component; }
void TVXStream::ClearComponents() {}
void TVXStream::ReadFromDataSet() {}
void TVXStream::WriteToDataSet() {}
TField* TVXStream::blobField() const { return nullptr; }
