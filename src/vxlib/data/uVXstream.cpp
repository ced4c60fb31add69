/*
 * Implements the property lists, the owner that names and may own objects, the process-wide class
 * registry, the binary format and the stream that moves objects in and out of a blob field.
 * Writing goes from the registered components through WriteProperties into TVXStreamRecord values,
 * then EncodeVXStream, then the field. Reading goes the other way: DecodeVXStream checks the whole
 * blob first, then each record's class factory makes the object, ReadProperties fills it, and the
 * owner (or the stream) keeps it. Classes must be registered before ReadFromDataSet runs, and the
 * dataset must be open with the named field.
 */
#include "uVXstream.h"

#include <QHash>
#include <QMutex>
#include <QtEndian>

#include <cstring>

using namespace Qt::StringLiterals;

// ---------------------------------------------------------------------------------------------
// Property lists

void TVXPropList::AddText(const QString& name, const QString& v)
{
    // Add appends without looking for an existing name, so the same name can be added twice; find
    // then returns only the first.
    Add(name, {TVXPropValue::Text, QVariant(v), {}});
}

void TVXPropList::AddInteger(const QString& name, qint64 v)
{
    Add(name, {TVXPropValue::Integer, QVariant(v), {}});
}

void TVXPropList::AddBoolean(const QString& name, bool v)
{
    Add(name, {TVXPropValue::Boolean, QVariant(v), {}});
}

void TVXPropList::AddFloat(const QString& name, double v)
{
    Add(name, {TVXPropValue::Float, QVariant(v), {}});
}

void TVXPropList::AddBinary(const QString& name, const QByteArray& v)
{
    Add(name, {TVXPropValue::Binary, QVariant(v), {}});
}

void TVXPropList::AddCollection(const QString& name, const QList<TVXPropList>& items)
{
    Add(name, {TVXPropValue::Collection, QVariant(), items});
}

const TVXPropValue* TVXPropList::find(const QString& name) const
{
    // A linear scan with exact case; the first entry of the name wins.
    for (const auto& p : m_props)
        if (p.first == name)
            return &p.second;
    return nullptr;
}

QString TVXPropList::Text(const QString& name, const QString& def) const
{
    const TVXPropValue* v = find(name);
    // The stored kind must match: a property written with AddInteger and read with Text gives def,
    // not the number as text.
    return v && v->kind == TVXPropValue::Text ? v->scalar.toString() : def;
}

qint64 TVXPropList::Integer(const QString& name, qint64 def) const
{
    const TVXPropValue* v = find(name);
    return v && v->kind == TVXPropValue::Integer ? v->scalar.toLongLong() : def;
}

bool TVXPropList::Boolean(const QString& name, bool def) const
{
    const TVXPropValue* v = find(name);
    return v && v->kind == TVXPropValue::Boolean ? v->scalar.toBool() : def;
}

double TVXPropList::Float(const QString& name, double def) const
{
    const TVXPropValue* v = find(name);
    return v && v->kind == TVXPropValue::Float ? v->scalar.toDouble() : def;
}

QByteArray TVXPropList::Binary(const QString& name) const
{
    const TVXPropValue* v = find(name);
    return v && v->kind == TVXPropValue::Binary ? v->scalar.toByteArray() : QByteArray();
}

QList<TVXPropList> TVXPropList::Items(const QString& name) const
{
    const TVXPropValue* v = find(name);
    return v && v->kind == TVXPropValue::Collection ? v->items : QList<TVXPropList>();
}

// ---------------------------------------------------------------------------------------------
// Objects and their owner

TVXStreamable::~TVXStreamable()
{
    // Taking itself out of the owner's list keeps that list free of a pointer to a destroyed
    // object.
    if (m_owner)
        m_owner->Remove(this);
}

TVXComponentOwner::TVXComponentOwner() = default;

TVXComponentOwner::~TVXComponentOwner()
{
    // The back-pointers are cleared before m_owned frees the adopted objects, so their destructors
    // do not call Remove on this half-destroyed owner; objects added with Insert outlive it with
    // no owner.
    for (TVXStreamable* c : m_components)
        c->m_owner = nullptr;
    m_components.clear();
    m_owned.clear();
}

void TVXComponentOwner::Insert(TVXStreamable* component)
{
    // A null pointer or one already listed is ignored, so the list never holds duplicates.
    if (!component || IndexOf(component) >= 0)
        return;
    // An object is listed by at most one owner at a time.
    if (component->m_owner)
        component->m_owner->Remove(component);
    component->m_owner = this;
    m_components.push_back(component);
}

TVXStreamable* TVXComponentOwner::Adopt(std::unique_ptr<TVXStreamable> component)
{
    // The object is listed through Insert and then owned; the pointer returned stays valid until
    // Remove or the owner's destruction.
    TVXStreamable* c = component.get();
    Insert(c);
    m_owned.push_back(std::move(component));
    return c;
}

void TVXComponentOwner::Remove(TVXStreamable* component)
{
    const int i = IndexOf(component);
    if (i < 0)
        return;
    m_components.erase(m_components.begin() + i);
    // Cleared before the object is freed, so its destructor finds no owner and does not call
    // Remove again.
    component->m_owner = nullptr;
    // Only adopted objects are in m_owned; an object added with Insert is just unlisted here and
    // stays the caller's.
    for (auto it = m_owned.begin(); it != m_owned.end(); ++it)
        if (it->get() == component) {
            // The pointer is moved out and erased before the reset, so m_owned is consistent while
            // the object's destructor runs.
            std::unique_ptr<TVXStreamable> gone = std::move(*it);
            m_owned.erase(it);
            gone.reset();
            break;
        }
}

int TVXComponentOwner::IndexOf(const TVXStreamable* component) const
{
    for (size_t i = 0; i < m_components.size(); ++i)
        if (m_components[i] == component)
            return int(i);
    return -1;
}

TVXStreamable* TVXComponentOwner::FindComponent(const QString& name) const
{
    // An empty name matches nothing, not even an unnamed object.
    if (name.isEmpty())
        return nullptr;
    for (TVXStreamable* c : m_components)
        if (c->ComponentName().compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return nullptr;
}

// ---------------------------------------------------------------------------------------------
// The class registry

namespace {

struct TRegistry {
    QMutex lock;
    QHash<QString, TVXStreamFactory> classes;
};

TRegistry& registry()
{
    // A function-local static is built on first use, so registrations from other files' static
    // initializers find it ready.
    static TRegistry r;
    return r;
}

std::unique_ptr<TVXStreamable> createObject(const QString& className)
{
    // The factory is copied under the lock and called after it is released, so a factory that
    // itself registers or creates classes does not block on the mutex.
    TVXStreamFactory factory;
    {
        TRegistry& r = registry();
        QMutexLocker guard(&r.lock);
        factory = r.classes.value(className);
    }
    if (!factory)
        throw EVXStreamError(u"流数据中的类 %1 未注册"_s.arg(className));
    return factory();
}

} // namespace

void RegisterStreamClass(const QString& className, TVXStreamFactory factory)
{
    TRegistry& r = registry();
    QMutexLocker guard(&r.lock);
    // A second registration of the same name replaces the first factory.
    r.classes.insert(className, std::move(factory));
}

bool IsStreamClassRegistered(const QString& className)
{
    TRegistry& r = registry();
    QMutexLocker guard(&r.lock);
    return r.classes.contains(className);
}

// ---------------------------------------------------------------------------------------------
// Encoding

namespace {

// Each record starts with kObjectMark; kEndMark closes the list, so the reader needs no record
// count up front.
constexpr quint8 kObjectMark = 1;
constexpr quint8 kEndMark = 0;
// Collections inside collections: a structure needs one level; anything deeper is damage.
constexpr int kMaxDepth = 8;

class TWriter {
public:
    QByteArray bytes;

    void u8(quint8 v) { bytes.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        bytes.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        bytes.append(b, 4);
    }
    void i64(qint64 v)
    {
        char b[8];
        qToLittleEndian(v, b);
        bytes.append(b, 8);
    }
    void blob(const QByteArray& b)
    {
        u32(quint32(b.size()));
        bytes.append(b);
    }
    void text(const QString& s) { blob(s.toUtf8()); }

    void props(const TVXPropList& list)
    {
        // Per property: count, then name, a kind byte and a payload that depends on the kind.
        u32(quint32(list.Count()));
        for (int i = 0; i < list.Count(); ++i) {
            const TVXPropValue& v = list.Value(i);
            text(list.Name(i));
            u8(quint8(v.kind));
            switch (v.kind) {
            case TVXPropValue::Null:
                break;
            case TVXPropValue::Text:
                text(v.scalar.toString());
                break;
            case TVXPropValue::Integer:
                i64(v.scalar.toLongLong());
                break;
            case TVXPropValue::Boolean:
                u8(v.scalar.toBool() ? 1 : 0);
                break;
            case TVXPropValue::Float: {
                // The double's bit pattern is copied into an integer and written little-endian, so
                // the value reads back exactly.
                const double d = v.scalar.toDouble();
                qint64 raw;
                std::memcpy(&raw, &d, sizeof raw);
                i64(raw);
                break;
            }
            case TVXPropValue::Binary:
                blob(v.scalar.toByteArray());
                break;
            case TVXPropValue::Collection:
                // A collection writes its item count and then each item as a full property list,
                // recursively.
                u32(quint32(v.items.size()));
                for (const TVXPropList& item : v.items)
                    props(item);
                break;
            }
        }
    }
};

class TReader {
public:
    explicit TReader(const QByteArray& b) : bytes(b) {}

    [[noreturn]] void damaged(const QString& what) const
    {
        // The message carries the read position at the moment of failure.
        throw EVXStreamError(u"流数据已损坏（位置 %1）：%2"_s.arg(pos).arg(what));
    }
    qsizetype left() const { return bytes.size() - pos; }
    void need(qint64 n, const char* what) const
    {
        // Every read checks its size first; a negative length or one past the end raises instead
        // of reading outside the array.
        if (n < 0 || n > left())
            damaged(QString::fromLatin1(what));
    }
    quint8 u8()
    {
        need(1, "unexpected end");
        return quint8(bytes[pos++]);
    }
    quint16 u16()
    {
        need(2, "unexpected end");
        const quint16 v = qFromLittleEndian<quint16>(bytes.constData() + pos);
        pos += 2;
        return v;
    }
    quint32 u32()
    {
        need(4, "unexpected end");
        const quint32 v = qFromLittleEndian<quint32>(bytes.constData() + pos);
        pos += 4;
        return v;
    }
    qint64 i64()
    {
        need(8, "unexpected end");
        const qint64 v = qFromLittleEndian<qint64>(bytes.constData() + pos);
        pos += 8;
        return v;
    }
    QByteArray blob()
    {
        const quint32 n = u32();
        // The length is checked before mid allocates: a length of 0xFFFFFFFF with 10 bytes left is
        // rejected with no allocation.
        need(qint64(n), "length beyond the data");
        QByteArray b = bytes.mid(pos, qsizetype(n));
        pos += qsizetype(n);
        return b;
    }
    QString text() { return QString::fromUtf8(blob()); }
    // A count of entries that take at least minBytes each must fit in the bytes left.
    quint32 count(qint64 minBytes)
    {
        const quint32 n = u32();
        // Example: 1000 entries of at least 5 bytes need 5000 bytes; with 3000 left this raises
        // before the loop starts.
        if (qint64(n) * minBytes > left())
            damaged(u"count %1 beyond the data"_s.arg(n));
        return n;
    }

    TVXPropList props(int depth)
    {
        // The top-level list is depth 0 and each collection item is one deeper, so an item at
        // depth 9 raises.
        if (depth > kMaxDepth)
            damaged(u"nesting too deep"_s);
        TVXPropList list;
        // name length (4) + kind (1)
        const quint32 n = count(5);
        for (quint32 i = 0; i < n; ++i) {
            const QString name = text();
            TVXPropValue v;
            const quint8 kind = u8();
            switch (kind) {
            case TVXPropValue::Null:
                break;
            case TVXPropValue::Text:
                v.scalar = text();
                break;
            case TVXPropValue::Integer:
                v.scalar = i64();
                break;
            case TVXPropValue::Boolean:
                v.scalar = u8() != 0;
                break;
            case TVXPropValue::Float: {
                const qint64 raw = i64();
                double d;
                std::memcpy(&d, &raw, sizeof d);
                v.scalar = d;
                break;
            }
            case TVXPropValue::Binary:
                v.scalar = blob();
                break;
            case TVXPropValue::Collection: {
                // Each item is at least its own 4-byte property count.
                const quint32 items = count(4);
                for (quint32 k = 0; k < items; ++k)
                    v.items.append(props(depth + 1));
                break;
            }
            default:
                // An unknown kind byte raises, so kind is only ever set to a known Kind below; a
                // Null value keeps an empty QVariant.
                damaged(u"unknown value kind %1"_s.arg(kind));
            }
            v.kind = TVXPropValue::Kind(kind);
            list.Add(name, v);
        }
        return list;
    }

    // Only a reference is held, so a reader must not outlive the array it reads; DecodeVXStream
    // keeps both in one call.
    const QByteArray& bytes;
    qsizetype pos = 0;
};

} // namespace

QByteArray EncodeVXStream(const QList<TVXStreamRecord>& records)
{
    TWriter w;
    // Four bytes only: the magic without the terminating zero of the five-character array.
    w.bytes.append(TVXStream::Magic, 4);
    w.u16(TVXStream::Version);
    for (const TVXStreamRecord& r : records) {
        w.u8(kObjectMark);
        w.text(r.className);
        w.text(r.objectName);
        w.i64(r.tag);
        w.props(r.props);
    }
    w.u8(kEndMark);
    return w.bytes;
}

QList<TVXStreamRecord> DecodeVXStream(const QByteArray& bytes)
{
    TReader r(bytes);
    // The size is checked before memcmp so a blob shorter than the magic is not read past its end.
    if (bytes.size() < 4 || std::memcmp(bytes.constData(), TVXStream::Magic, 4) != 0)
        throw EVXStreamError(u"不是本系统的结构数据"_s);
    // Reading resumes after the magic, which was checked directly.
    r.pos = 4;
    const quint16 version = r.u16();
    // Only the exact Version is read; any other number raises.
    if (version != TVXStream::Version)
        throw EVXStreamError(u"结构数据的版本 %1 不能读取"_s.arg(version));
    QList<TVXStreamRecord> records;
    // A blob without an end mark runs out of bytes in u8 and raises instead of looping.
    for (;;) {
        const quint8 mark = r.u8();
        if (mark == kEndMark)
            break;
        if (mark != kObjectMark)
            r.damaged(u"unknown mark %1"_s.arg(mark));
        TVXStreamRecord rec;
        rec.className = r.text();
        rec.objectName = r.text();
        rec.tag = r.i64();
        rec.props = r.props(0);
        records.append(std::move(rec));
    }
    return records;
}

// ---------------------------------------------------------------------------------------------
// The stream

TVXStream::TVXStream(TVXComponentOwner* owner) : m_owner(owner) {}

TVXStream::~TVXStream() = default;

void TVXStream::AddComponent(TVXStreamable* component)
{
    // There is no duplicate check: an object added twice is written twice.
    if (!component)
        return;
    m_components.push_back(component);
    if (OnAddComponent)
        OnAddComponent(this, component);
}

void TVXStream::ClearComponents()
{
    // Objects are taken from the front one at a time, OnRemoveComponent first; the stream does not
    // own them, so none is freed.
    while (!m_components.empty()) {
        TVXStreamable* c = m_components.front();
        if (OnRemoveComponent)
            OnRemoveComponent(this, c);
        m_components.erase(m_components.begin());
    }
}

TField* TVXStream::blobField() const
{
    // A closed or missing dataset and a missing field raise before any bytes are read or written.
    if (!DataSet || !DataSet->Active())
        throw EVXStreamError(u"数据集未打开，不能读写结构数据"_s);
    TField* f = DataSet->FindField(FieldName);
    if (!f)
        throw EVXStreamError(u"字段 %1 不存在"_s.arg(FieldName));
    return f;
}

void TVXStream::WriteToDataSet()
{
    TField* field = blobField();
    QList<TVXStreamRecord> records;
    for (TVXStreamable* c : m_components) {
        // The tag becomes the parent's position in the owner's list: a parent at index 2 gives tag
        // 2, a parent not listed there gives -1.
        if (isUseTag && c->ComponentParent() && c->ComponentOwner())
            c->ComponentTag = c->ComponentOwner()->IndexOf(c->ComponentParent());
        bool allow = true;
        // A handler can set allow to false; the object is then left out and no OnWriteComponent is
        // raised for it.
        if (OnWritingComponent)
            OnWritingComponent(this, c, allow);
        if (!allow)
            continue;
        TVXStreamRecord rec;
        rec.className = c->StreamClassName();
        rec.objectName = c->ComponentName();
        rec.tag = c->ComponentTag;
        c->WriteProperties(rec.props);
        records.append(std::move(rec));
        if (OnWriteComponent)
            OnWriteComponent(this, c);
    }
    // The field is set once, after every record is built, so this method never leaves it
    // half-written.
    field->SetAsBytes(EncodeVXStream(records));
    if (OnWriteToStream)
        OnWriteToStream(this);
}

void TVXStream::ReadFromDataSet()
{
    TField* field = blobField();
    const QByteArray bytes = field->AsBytes();
    // Raised before any class lookup, so a handler can still register classes for this read.
    if (OnRegister)
        OnRegister(this);
    // Everything is decoded and checked before any object is made.
    const QList<TVXStreamRecord> records = DecodeVXStream(bytes);
    for (const TVXStreamRecord& rec : records) {
        // An unregistered class raises here; objects of earlier records stay with the owner or the
        // stream.
        std::unique_ptr<TVXStreamable> obj = createObject(rec.className);
        obj->ReadProperties(rec.props);
        // The stored tag overrides whatever ReadProperties set.
        obj->ComponentTag = rec.tag;
        QString name = rec.objectName;
        // An empty name is never found, so it is kept as it is; FindComponent ignores case.
        if (m_owner && m_owner->FindComponent(name)) {
            // Example: class TVXRctStr with a name the owner has becomes VXRctStr1, or VXRctStr2
            // if that is taken too.
            const QString base = rec.className.mid(1);
            for (int n = 1;; ++n) {
                name = base + QString::number(n);
                if (!m_owner->FindComponent(name))
                    break;
            }
        }
        obj->SetComponentName(name);
        // Set even when StreamWindow is null, which clears any parent.
        obj->SetComponentParent(StreamWindow);
        TVXStreamable* c;
        // With an owner the object is adopted and freed by Remove or the owner's destruction;
        // without one the stream keeps it in m_read until the stream is destroyed.
        if (m_owner) {
            c = m_owner->Adopt(std::move(obj));
        } else {
            m_read.push_back(std::move(obj));
            c = m_read.back().get();
        }
        if (OnReadComponent)
            OnReadComponent(this, c);
    }
    // Raised only after every record has been created and handed on.
    if (OnReadFromStream)
        OnReadFromStream(this);
}
