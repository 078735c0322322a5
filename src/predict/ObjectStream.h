#pragma once
// Reader and writer of the object-serialization stream format in which the
// model files and the organism mapping are stored (stream magic 0xACED,
// version 5). Only the part of the format those files use is supported:
// objects of serializable classes (with or without their own writeObject
// data), class descriptors with their superclass chain, strings, arrays of
// primitives and nested arrays, references to earlier handles, null, and the
// block data of classes that write their own data (the hash table).
//
// Reading produces a small tree that the caller maps into its own classes:
//
//   ClassWhitelist allowed = {{"jspp.SearchMatrix", 0x9F5155033673B752LL},
//                             {"[I", suid::intArray}, {"[[D", suid::doubleArray2}, ...};
//   NodePtr root = readStream(bytes, allowed);
//   const Node &m = root->expectObject("jspp.SearchMatrix");
//   int xdim = m.intField("xdim");
//   NodePtr rows = m.refField("logprobmatrix");   // null when the stream holds null
//
// The reader is strict, because model files can come from a folder the user
// names: every class descriptor must be on the caller's whitelist with the
// expected serial version identifier, every value must fit its field's
// declared type, array lengths, nesting depth, string lengths and the number
// of handles are bounded (Limits), and anything else - including a truncated
// stream - throws ObjectStreamError with a message. It never reads past the
// data or allocates more than the data can hold.
//
// Writing takes the same tree and produces the bytes the platform's own
// writer would: each class descriptor is written once and referenced by its
// handle afterwards, field type strings are shared by value, and nodes that
// appear more than once in the tree (same NodePtr) are written once and then
// referenced.

#include "predict/ObjectStreamError.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace pelnora {

namespace objstream {

// Stream constants.
constexpr std::uint16_t STREAM_MAGIC = 0xACED;
constexpr std::uint16_t STREAM_VERSION = 5;
constexpr std::uint8_t TC_NULL = 0x70;
constexpr std::uint8_t TC_REFERENCE = 0x71;
constexpr std::uint8_t TC_CLASSDESC = 0x72;
constexpr std::uint8_t TC_OBJECT = 0x73;
constexpr std::uint8_t TC_STRING = 0x74;
constexpr std::uint8_t TC_ARRAY = 0x75;
constexpr std::uint8_t TC_BLOCKDATA = 0x77;
constexpr std::uint8_t TC_ENDBLOCKDATA = 0x78;
constexpr std::uint8_t TC_BLOCKDATALONG = 0x7A;
constexpr std::uint8_t TC_LONGSTRING = 0x7C;
constexpr std::int32_t BASE_WIRE_HANDLE = 0x7E0000;
// Class descriptor flags.
constexpr std::uint8_t SC_WRITE_METHOD = 0x01;
constexpr std::uint8_t SC_SERIALIZABLE = 0x02;

// Serial version identifiers of the platform classes these files use.
namespace suid {
constexpr std::int64_t intArray = 0x4DBA602676EAB2A5LL;             // "[I"
constexpr std::int64_t intArray2 = 0x17F7E44F198F893CLL;            // "[[I"
constexpr std::int64_t doubleArray = 0x3EA68C14AB635A1ELL;          // "[D"
constexpr std::int64_t doubleArray2 = std::int64_t(0xC7AD0BFF6467FF45ULL); // "[[D"
constexpr std::int64_t doubleArray3 = std::int64_t(0x999C30999188944BULL); // "[[[D"
constexpr std::int64_t hashtable = 0x13BB0F25214AE4B8LL;            // "java.util.Hashtable"
constexpr std::int64_t character = 0x348B47D96B1A2678LL;            // "java.lang.Character"
constexpr std::int64_t integer = 0x12E2A0A4F7818738LL;              // "java.lang.Integer"
constexpr std::int64_t number = std::int64_t(0x86AC951D0B94E08BULL); // "java.lang.Number"
} // namespace suid

// One field of a class descriptor.
struct FieldDesc {
    // 'B' byte, 'C' char, 'D' double, 'F' float, 'I' int, 'J' long, 'S' short,
    // 'Z' boolean, 'L' object, '[' array.
    char type = 'I';
    std::string name;
    // For 'L' and '[': the type signature, e.g. "[D", "[[I", "Ljava/lang/String;".
    std::string signature;
};

struct ClassDesc;
using ClassDescPtr = std::shared_ptr<const ClassDesc>;

struct ClassDesc {
    std::string name; // "jspp.SearchMatrix", "[D", "java.util.Hashtable", ...
    std::int64_t serialVersionUID = 0;
    std::uint8_t flags = SC_SERIALIZABLE;
    std::vector<FieldDesc> fields; // in stream order (primitives first, each group by name)
    ClassDescPtr superClass;       // null = no serializable superclass

    bool isArray() const { return !name.empty() && name[0] == '['; }
    // Index of the field, or -1.
    int fieldIndex(const std::string &field) const;

    // Descriptor of an array class ("[D", "[[I", ...) with no fields.
    static ClassDescPtr array(const std::string &name, std::int64_t serialVersionUID);
    // The class chain of an object, topmost superclass first.
    static std::vector<ClassDescPtr> chainOf(const ClassDescPtr &desc);
    // Throws ObjectStreamError unless the fields are primitives first, with
    // known type codes, well-formed signatures and distinct names.
    void checkFieldOrder() const;
};

class Node;
using NodePtr = std::shared_ptr<Node>;

// A field value or an object written by a class's own writeObject.
struct Value {
    char type = 'L'; // a primitive type code, or 'L' for a reference (objects and arrays)
    std::int64_t i = 0; // 'B', 'C', 'I', 'J', 'S', 'Z'
    double d = 0.0;     // 'D', 'F' (a float is held exactly as a double)
    NodePtr ref;        // 'L': the node, or null for the null reference

    static Value Int(std::int32_t v) { return prim('I', v); }
    static Value Long(std::int64_t v) { return prim('J', v); }
    static Value Short(std::int16_t v) { return prim('S', v); }
    static Value Byte(std::int8_t v) { return prim('B', v); }
    static Value Char(char16_t v) { return prim('C', v); }
    static Value Bool(bool v) { return prim('Z', v ? 1 : 0); }
    static Value Double(double v);
    static Value Float(float v);
    static Value Ref(NodePtr n);

  private:
    static Value prim(char t, std::int64_t v);
};

// One item of a class's own writeObject data: a run of block data or an object.
struct Annotation {
    bool isBlock = false;
    QByteArray block; // isBlock: the bytes of consecutive block-data records, joined
    NodePtr object;   // !isBlock: the object (null for the null reference)
};

// The data one class of an object's hierarchy contributes.
struct ClassData {
    ClassDescPtr desc;
    std::vector<Value> fields;           // one per desc->fields, same order
    std::vector<Annotation> annotations; // only when desc has SC_WRITE_METHOD
};

class Node {
  public:
    enum class Kind { String, Object, Array };

    Kind kind = Kind::String;
    // String
    QString text;
    // Object and Array: the class descriptor (the most derived class for objects).
    ClassDescPtr cls;
    // Object: one entry per class of the hierarchy, topmost superclass first.
    std::vector<ClassData> classData;
    // Array: elements by element type (cls->name[1]): 'D' and 'F' in reals; the other
    // primitives in ints; objects and nested arrays in refs (null entries allowed).
    std::vector<std::int64_t> ints;
    std::vector<double> reals;
    std::vector<NodePtr> refs;

    // --- building ---
    static NodePtr makeString(const QString &s);
    // An object with every field of desc and its superclasses at zero / null.
    static NodePtr makeObject(ClassDescPtr desc);
    static NodePtr makeIntArray(const std::vector<std::int32_t> &v);
    static NodePtr makeDoubleArray(const std::vector<double> &v);
    // An array of arrays ("[[D", "[[I", "[[[D", ...); elements may be null.
    static NodePtr makeArrayOfArrays(ClassDescPtr desc, std::vector<NodePtr> elements);
    // Sets a field of an object (searched from the most derived class up);
    // throws ObjectStreamError for an unknown field or a value of the wrong kind.
    void setField(const std::string &field, const Value &v);

    // --- reading; every accessor throws ObjectStreamError on a shape mismatch ---
    bool isString() const { return kind == Kind::String; }
    bool isObject() const { return kind == Kind::Object; }
    bool isArray() const { return kind == Kind::Array; }
    // Whether a value (a node or null) fits a declared reference type signature.
    static bool fitsSignature(const NodePtr &n, const std::string &sig);
    const std::string &className() const; // "" for strings
    // Throws unless this is an object of exactly that class.
    const Node &expectObject(const std::string &name) const;
    // Throws unless this is an array of exactly that class.
    const Node &expectArray(const std::string &name) const;
    const Value &field(const std::string &name) const;
    std::int32_t intField(const std::string &name) const;
    std::int64_t longField(const std::string &name) const;
    double doubleField(const std::string &name) const;
    float floatField(const std::string &name) const;
    bool boolField(const std::string &name) const;
    char16_t charField(const std::string &name) const;
    NodePtr refField(const std::string &name) const; // null for a null reference
    // writeObject data of the named class of the hierarchy.
    const std::vector<Annotation> &annotations(const std::string &ofClass) const;
    std::vector<Annotation> &annotations(const std::string &ofClass);

    std::size_t length() const; // array length
    std::vector<std::int32_t> toIntVector() const;  // "[I" arrays
    std::vector<double> toDoubleVector() const;     // "[D" arrays

  private:
    const ClassData *findClassData(const std::string &field, int *index) const;
};

// --- the boxed values and the hash table of the platform ---
NodePtr makeCharacter(char16_t c);
NodePtr makeInteger(std::int32_t v);
char16_t characterValue(const NodePtr &n); // throws unless a java.lang.Character
std::int32_t integerValue(const NodePtr &n); // throws unless a java.lang.Integer
// A java.util.Hashtable built the way the platform's default hash table would
// be filled by putting the entries in the given order (capacity 11, load
// factor 0.75, same growth and entry order on writing). Keys must be strings,
// characters or integers and distinct.
NodePtr makeHashtable(const std::vector<std::pair<NodePtr, NodePtr>> &entries);
// The entries of a java.util.Hashtable node, in stream order. Checks the
// stored capacity and count against the entries that follow.
std::vector<std::pair<NodePtr, NodePtr>> hashtableEntries(const Node &table);
// Whitelist entries for reading a hash table of characters or strings to
// integers or strings: Hashtable, Character, Integer, Number.
void addHashtableClasses(std::map<std::string, std::int64_t> &whitelist);

// Bounds of what a reader accepts.
struct Limits {
    int maxDepth = 16;                    // nesting of objects and arrays
    std::int64_t maxArrayLength = 1 << 20; // elements of one array
    std::int64_t maxTotalElements = 1 << 24; // array elements of the whole stream
    std::int64_t maxStringLength = 1 << 20;  // bytes of one string
    std::int64_t maxHandles = 1 << 20;
    int maxFields = 256;                  // fields of one class descriptor
    int maxClassChain = 16;               // length of a superclass chain
};

// Class name -> expected serial version identifier.
using ClassWhitelist = std::map<std::string, std::int64_t>;

class ObjectReader {
  public:
    // Checks the stream header; throws ObjectStreamError.
    ObjectReader(QByteArray data, ClassWhitelist allowed, Limits limits = {});
    ~ObjectReader();
    ObjectReader(const ObjectReader &) = delete;
    ObjectReader &operator=(const ObjectReader &) = delete;

    // Reads the next object of the stream; null for a null reference.
    NodePtr readObject();
    bool atEnd() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

class ObjectWriter {
  public:
    ObjectWriter(); // writes the stream header
    ~ObjectWriter();
    ObjectWriter(const ObjectWriter &) = delete;
    ObjectWriter &operator=(const ObjectWriter &) = delete;

    // Appends one object (null writes the null reference). Throws
    // ObjectStreamError for a tree that does not fit its class descriptors.
    void writeObject(const NodePtr &n);
    QByteArray data() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Reads a whole stream holding one object.
NodePtr readStream(const QByteArray &data, const ClassWhitelist &allowed, Limits limits = {});
// Writes a stream holding one object.
QByteArray writeStream(const NodePtr &root);

} // namespace objstream
} // namespace pelnora
