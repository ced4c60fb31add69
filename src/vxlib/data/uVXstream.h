#pragma once

// Registered objects kept in a blob field: our own versioned binary format.
//
// Layout (all integers little-endian):
//   "ZVXS"  quint16 version
//   per object: quint8 1, class name, object name, qint64 tag, property list
//   quint8 0 (end of the list)
// A text is quint32 byte count + UTF-8 bytes. A property list is quint32 count, then per
// property: name, quint8 kind, value (text; qint64; quint8 Boolean; double; quint32 count +
// bytes; or a collection: quint32 item count, each item a property list).
//
// Readers check every length and count against the bytes left before they allocate anything,
// and nesting is limited, so a damaged blob raises EVXStreamError and never crashes.

#include "uDataSet.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

class TVXStream;
class TVXComponentOwner;
class TVXPropList;

// A damaged or unknown stream.
class EVXStreamError : public EDatabaseError {
public:
    using EDatabaseError::EDatabaseError;
};

// One value of a property.
struct TVXPropValue {
    enum Kind : quint8 { Null = 0, Text = 1, Integer = 2, Boolean = 3, Float = 4, Binary = 5, Collection = 6 };
    Kind kind = Null;
    QVariant scalar;               // QString, qint64, bool, double or QByteArray
    QList<TVXPropList> items;      // Collection: one property list per item
};

// The properties of one object (or of one collection item), in the order written.
class TVXPropList {
public:
    void AddText(const QString& name, const QString& v);
    void AddInteger(const QString& name, qint64 v);
    void AddBoolean(const QString& name, bool v);
    void AddFloat(const QString& name, double v);
    void AddBinary(const QString& name, const QByteArray& v);
    void AddCollection(const QString& name, const QList<TVXPropList>& items);

    // Read back by name (exact); a missing property or one of another kind gives the default.
    bool Has(const QString& name) const { return find(name) != nullptr; }
    QString Text(const QString& name, const QString& def = {}) const;
    qint64 Integer(const QString& name, qint64 def = 0) const;
    bool Boolean(const QString& name, bool def = false) const;
    double Float(const QString& name, double def = 0) const;
    QByteArray Binary(const QString& name) const;
    QList<TVXPropList> Items(const QString& name) const;

    int Count() const { return int(m_props.size()); }
    const QString& Name(int i) const { return m_props[i].first; }
    const TVXPropValue& Value(int i) const { return m_props[i].second; }
    void Add(const QString& name, const TVXPropValue& value) { m_props.append({name, value}); }

private:
    const TVXPropValue* find(const QString& name) const;
    QList<QPair<QString, TVXPropValue>> m_props;
};

// An object that can be kept in a stream. Its class must be registered (RegisterStreamClass)
// for the stream to create it when reading.
class TVXStreamable {
public:
    virtual ~TVXStreamable();
    virtual QString StreamClassName() const = 0;
    virtual void WriteProperties(TVXPropList& props) const = 0;
    virtual void ReadProperties(const TVXPropList& props) = 0;

    const QString& ComponentName() const { return m_componentName; }
    void SetComponentName(const QString& name) { m_componentName = name; }
    // The container that names it (may be null), and the object it is shown on (may be null).
    TVXComponentOwner* ComponentOwner() const { return m_owner; }
    TVXStreamable* ComponentParent() const { return m_parent; }
    void SetComponentParent(TVXStreamable* parent) { m_parent = parent; }
    qint64 ComponentTag = 0;

private:
    friend class TVXComponentOwner;
    QString m_componentName;
    TVXComponentOwner* m_owner = nullptr;
    TVXStreamable* m_parent = nullptr;
};

// A container of named objects (a form or a module): the owner of the objects a stream reads.
// Objects inserted with Insert stay the caller's; objects given with Adopt are owned here.
class TVXComponentOwner {
public:
    TVXComponentOwner();
    virtual ~TVXComponentOwner();
    TVXComponentOwner(const TVXComponentOwner&) = delete;
    TVXComponentOwner& operator=(const TVXComponentOwner&) = delete;

    void Insert(TVXStreamable* component);
    TVXStreamable* Adopt(std::unique_ptr<TVXStreamable> component);
    // Takes the object out (an adopted one is freed).
    void Remove(TVXStreamable* component);
    int ComponentCount() const { return int(m_components.size()); }
    TVXStreamable* Components(int i) const { return m_components[size_t(i)]; }
    int IndexOf(const TVXStreamable* component) const;
    // By name, without regard to case.
    TVXStreamable* FindComponent(const QString& name) const;

private:
    std::vector<TVXStreamable*> m_components;
    std::vector<std::unique_ptr<TVXStreamable>> m_owned;
};

// The registry of stream classes: class name -> a function that creates an empty object.
using TVXStreamFactory = std::function<std::unique_ptr<TVXStreamable>()>;
void RegisterStreamClass(const QString& className, TVXStreamFactory factory);
bool IsStreamClassRegistered(const QString& className);

// The objects of a stream as bytes, and back (without owner or naming rules; EVXStreamError for
// damaged bytes or an unregistered class).
struct TVXStreamRecord {
    QString className;
    QString objectName;
    qint64 tag = 0;
    TVXPropList props;
};
QByteArray EncodeVXStream(const QList<TVXStreamRecord>& records);
QList<TVXStreamRecord> DecodeVXStream(const QByteArray& bytes);

class TVXStream {
public:
    static constexpr char Magic[5] = "ZVXS";
    static constexpr quint16 Version = 1;

    using TNotifyEvent = std::function<void(TVXStream* sender)>;
    using TComponentEvent = std::function<void(TVXStream* sender, TVXStreamable* component)>;
    using TReadComponentEvent = TComponentEvent;
    using TWriteComponentEvent = TComponentEvent;
    using TReadingComponentEvent = std::function<void(TVXStream* sender, TVXStreamable* component, bool& allowRead)>;
    using TWritingComponentEvent = std::function<void(TVXStream* sender, TVXStreamable* component, bool& allowWrite)>;

    explicit TVXStream(TVXComponentOwner* owner = nullptr);
    ~TVXStream();
    TVXStream(const TVXStream&) = delete;
    TVXStream& operator=(const TVXStream&) = delete;

    TVXComponentOwner* Owner() const { return m_owner; }
    // Kept for the forms that set it; nothing reads it.
    QString FileName;
    // The parent of the objects read (null: none).
    TVXStreamable* StreamWindow = nullptr;
    bool isUseTag = true;
    TDataSet* DataSet = nullptr;
    QString FieldName;

    // The registered objects, written in this order.
    void AddComponent(TVXStreamable* component);
    void ClearComponents();
    int ComponentCount() const { return int(m_components.size()); }
    TVXStreamable* Components(int i) const { return m_components[size_t(i)]; }

    // Reads the objects of the blob (the dataset must be open): each is created from its class,
    // named (a name the owner has already becomes the class name without its first letter + the
    // first free number from 1), put into the owner (which then owns it; without an owner the
    // stream keeps it), given StreamWindow as parent and handed to OnReadComponent. Raises
    // EVXStreamError for a damaged blob, a closed dataset or a missing field.
    void ReadFromDataSet();
    // Writes the registered objects into the blob (the dataset must be open and in edit or
    // insert state).
    void WriteToDataSet();
    // Objects read without an owner.
    int ReadCount() const { return int(m_read.size()); }
    TVXStreamable* ReadComponent(int i) const { return m_read[size_t(i)].get(); }

    TNotifyEvent OnRegister;
    TNotifyEvent OnReadFromFile, OnWriteToFile;   // never raised
    TNotifyEvent OnReadFromStream, OnWriteToStream;
    TComponentEvent OnAddComponent, OnRemoveComponent;
    TReadComponentEvent OnReadComponent;
    TWriteComponentEvent OnWriteComponent;
    TReadingComponentEvent OnReadingComponent;    // never raised
    TWritingComponentEvent OnWritingComponent;

private:
    TField* blobField() const;
    TVXComponentOwner* m_owner;
    std::vector<TVXStreamable*> m_components;
    std::vector<std::unique_ptr<TVXStreamable>> m_read;
};
