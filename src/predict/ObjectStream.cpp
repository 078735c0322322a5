/*
 * Reads and writes Java object serialization streams as trees of Node values. ObjectReader checks
 * the header when constructed; readObject then dispatches on a type code, and objects and arrays
 * recurse into their contents, with each newly described class checked against the whitelist.
 * ObjectWriter walks a tree the same way and emits the matching elements. Both sides number class
 * descriptors, strings, arrays and objects in one shared sequence of handles, so they must assign
 * handles at the same points or back references resolve to the wrong item. Helpers build and
 * unpack boxed characters, boxed integers and hash tables, whose entries travel as annotations.
 */
#include "predict/ObjectStream.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>
#include <variant>

namespace pelnora {
namespace objstream {

namespace {

// Being noreturn, it can end a branch or a whole non-void function without a return statement, as
// findClassData and keyHash do.
[[noreturn]] void fail(const std::string &msg) { throw ObjectStreamError(msg); }

bool isPrimitiveCode(char c)
{
    switch (c) {
    case 'B': case 'C': case 'D': case 'F': case 'I': case 'J': case 'S': case 'Z':
        return true;
    default:
        return false;
    }
}

// Bytes one element takes in the stream. Anything unlisted counts as 8, so the caller must first
// have tested the code with isPrimitiveCode, as readArrayBody does.
int primitiveSize(char c)
{
    switch (c) {
    case 'B': case 'Z': return 1;
    case 'C': case 'S': return 2;
    case 'I': case 'F': return 4;
    default: return 8; // 'J', 'D'
    }
}

// A type signature "[..." or "L...;" is well formed.
bool validSignature(const std::string &s, bool allowPrimitive)
{
    std::size_t i = 0;
    while (i < s.size() && s[i] == '[')
        ++i;
    // i is now the number of array dimensions, at most 255. A string made only of brackets, or an
    // empty one, has no element type and is refused.
    if (i > 255 || i == s.size())
        return false;
    const char c = s[i];
    // A primitive code must be the last character: "[[I" passes with i = 2, "[II" does not. A bare
    // "I" passes only with allowPrimitive.
    if (isPrimitiveCode(c))
        return (allowPrimitive || i > 0) && i + 1 == s.size();
    if (c != 'L')
        return false;
    // L<name>; with a non-empty name and nothing after the ';'
    const std::size_t semi = s.find(';', i);
    // The first ';' must also be the last character, and "L;" fails because semi = 1 is not
    // greater than i + 1 = 1.
    return semi != std::string::npos && semi == s.size() - 1 && semi > i + 1;
}

// The stream's modified UTF-8: NUL as two bytes, characters beyond U+FFFF as
// two encoded surrogates.
QString decodeModifiedUtf8(const QByteArray &b)
{
    QString out;
    out.reserve(b.size());
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const qsizetype n = b.size();
    qsizetype i = 0;
    // Each encoded group yields one UTF-16 unit, so the two halves of a surrogate pair are
    // appended one after the other and form the character again in the QString. A raw zero byte
    // matches no branch and fails, since NUL has to arrive as C0 80; so do four-byte UTF-8
    // sequences, whose lead byte starts at F0.
    while (i < n) {
        const unsigned c = p[i];
        if (c >= 0x01 && c <= 0x7F) {
            out.append(QChar(char16_t(c)));
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80)
                fail("malformed string data");
            out.append(QChar(char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F))));
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                fail("malformed string data");
            // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC.
            out.append(QChar(char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                      (p[i + 2] & 0x3F))));
            i += 3;
        } else {
            fail("malformed string data");
        }
    }
    return out;
}

// Inverse of decodeModifiedUtf8, working on single UTF-16 units and never joining surrogates.
// Standard UTF-8 conversion would differ for NUL and for characters beyond U+FFFF, and the decoder
// above would reject its four-byte form.
QByteArray encodeModifiedUtf8(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c >= 0x0001 && c <= 0x007F) {
            out.append(char(c));
        } else if (c <= 0x07FF) {
            out.append(char(0xC0 | ((c >> 6) & 0x1F)));
            out.append(char(0x80 | (c & 0x3F)));
        } else {
            out.append(char(0xE0 | ((c >> 12) & 0x0F)));
            out.append(char(0x80 | ((c >> 6) & 0x3F)));
            out.append(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Field signatures separate packages with '/', class names with '.'. Only the separators change,
// so brackets, 'L' and ';' survive and an array signature becomes directly comparable with an
// array class name.
std::string dotted(const std::string &sig)
{
    std::string s = sig;
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
}

// The class chain of an object, topmost superclass first.
std::vector<ClassDescPtr> chainOf(const ClassDescPtr &desc)
{
    std::vector<ClassDescPtr> chain;
    for (ClassDescPtr c = desc; c; c = c->superClass) {
        chain.push_back(c);
        // Up to 64 classes are accepted. The limit also ends the walk if the superClass links ever
        // form a loop.
        if (chain.size() > 64)
            fail("class chain too long");
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

// Walks from the object's own class up through its superclasses, so a boxed Integer also counts as
// a java.lang.Number.
bool objectHasClass(const Node &n, const std::string &name)
{
    for (ClassDescPtr c = n.cls; c; c = c->superClass)
        if (c->name == name)
            return true;
    return false;
}

// Whether a value (a node or null) fits a declared reference type signature.
bool fitsSignature(const NodePtr &n, const std::string &sig)
{
    if (!n)
        return true;
    if (sig == "Ljava/lang/Object;")
        return true;
    // Arrays need the exact class: an array of a subclass does not fit a field declared as an
    // array of its superclass.
    if (sig[0] == '[')
        return n->isArray() && n->cls->name == dotted(sig);
    if (sig == "Ljava/lang/String;")
        return n->isString();
    if (!n->isObject())
        return false;
    // Strips the leading 'L' and the trailing ';' before the lookup. Only superclasses are known,
    // since descriptors carry no interfaces, so an object does not fit a field declared with an
    // interface type.
    return objectHasClass(*n, dotted(sig.substr(1, sig.size() - 2)));
}

// Enforces the layout that both reader and writer depend on: primitive fields first, then
// references, with unique non-empty names. Primitive fields carry no signature; a reference field
// needs one whose first character agrees with its type code.
void checkFieldOrder(const ClassDesc &desc)
{
    bool seenObject = false;
    std::set<std::string> names;
    for (const FieldDesc &f : desc.fields) {
        const bool prim = isPrimitiveCode(f.type);
        if (!prim && f.type != 'L' && f.type != '[')
            fail("class " + desc.name + ": unknown field type code");
        if (prim && seenObject)
            fail("class " + desc.name + ": illegal field order");
        if (!prim) {
            seenObject = true;
            if (!validSignature(f.signature, false) || f.signature[0] != (f.type == '[' ? '[' : 'L'))
                fail("class " + desc.name + ": bad type of field " + f.name);
        }
        // insert reports false for a name already in the set, which is how a repeated field is
        // caught.
        if (f.name.empty() || !names.insert(f.name).second)
            fail("class " + desc.name + ": bad or repeated field name");
    }
}

} // namespace

// ---------------------------------------------------------------- ClassDesc

int ClassDesc::fieldIndex(const std::string &field) const
{
    // Searches this class only, not its superclasses; findClassData does the walk over the chain
    // and relies on -1 for "not here".
    for (std::size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == field)
            return int(i);
    return -1;
}

// Builds a descriptor for names such as "[I" or "[[D". It keeps to what readClassDesc demands of
// array classes: no fields, no superclass and SC_SERIALIZABLE as the only flag.
ClassDescPtr ClassDesc::array(const std::string &name, std::int64_t serialVersionUID)
{
    if (name.empty() || name[0] != '[' || !validSignature(name, false))
        fail("not an array class name: " + name);
    auto d = std::make_shared<ClassDesc>();
    d->name = name;
    d->serialVersionUID = serialVersionUID;
    d->flags = SC_SERIALIZABLE;
    return d;
}

// ---------------------------------------------------------------- Value

Value Value::prim(char t, std::int64_t v)
{
    // Integers of every width, characters and booleans share the member i; only 'D' and 'F' values
    // use d. Reading the wrong member for a type gives a meaningless result, which is why the
    // accessors check the type first.
    Value x;
    x.type = t;
    x.i = v;
    return x;
}

Value Value::Double(double v)
{
    Value x;
    x.type = 'D';
    x.d = v;
    return x;
}

Value Value::Float(float v)
{
    Value x;
    x.type = 'F';
    // Widening a float to double is exact, so floatField and writePrimitive get the same float
    // back when they narrow it.
    x.d = double(v);
    return x;
}

Value Value::Ref(NodePtr n)
{
    Value x;
    // Array references also get 'L', never '['. Code that compares value types, such as setField
    // and refField, counts on this.
    x.type = 'L';
    x.ref = std::move(n);
    return x;
}

// ---------------------------------------------------------------- Node

NodePtr Node::makeString(const QString &s)
{
    auto n = std::make_shared<Node>();
    n->kind = Kind::String;
    n->text = s;
    return n;
}

// Creates one ClassData per class in the chain, topmost superclass first, with one typed slot per
// declared field in declaration order. writeObjectNode pairs classData with chainOf by position,
// so neither order may change alone.
NodePtr Node::makeObject(ClassDescPtr desc)
{
    if (!desc || desc->isArray())
        fail("an object needs a class descriptor");
    auto n = std::make_shared<Node>();
    n->kind = Kind::Object;
    n->cls = desc;
    for (const ClassDescPtr &c : chainOf(desc)) {
        checkFieldOrder(*c);
        ClassData cd;
        cd.desc = c;
        for (const FieldDesc &f : c->fields) {
            Value v;
            // Both reference codes, 'L' and '[', become 'L' here, while the descriptor keeps the
            // declared one.
            v.type = isPrimitiveCode(f.type) ? f.type : 'L';
            cd.fields.push_back(v);
        }
        n->classData.push_back(std::move(cd));
    }
    return n;
}

NodePtr Node::makeIntArray(const std::vector<std::int32_t> &v)
{
    // Built on the first call and then shared by all int arrays made here, so it must not be
    // modified through a node.
    static const ClassDescPtr desc = ClassDesc::array("[I", suid::intArray);
    auto n = std::make_shared<Node>();
    n->kind = Kind::Array;
    n->cls = desc;
    n->ints.assign(v.begin(), v.end());
    return n;
}

NodePtr Node::makeDoubleArray(const std::vector<double> &v)
{
    static const ClassDescPtr desc = ClassDesc::array("[D", suid::doubleArray);
    auto n = std::make_shared<Node>();
    n->kind = Kind::Array;
    n->cls = desc;
    n->reals = v;
    return n;
}

NodePtr Node::makeArrayOfArrays(ClassDescPtr desc, std::vector<NodePtr> elements)
{
    // The shortest valid name is three characters, as in "[[I", and the second bracket shows that
    // the elements are arrays themselves.
    if (!desc || !desc->isArray() || desc->name.size() < 3 || desc->name[1] != '[')
        fail("not an array-of-arrays class");
    // Removing one bracket gives the element type: "[[I" requires elements of class "[I" or null.
    const std::string component = desc->name.substr(1);
    for (const NodePtr &e : elements)
        if (!fitsSignature(e, component))
            fail("element does not fit array class " + desc->name);
    auto n = std::make_shared<Node>();
    n->kind = Kind::Array;
    n->cls = std::move(desc);
    n->refs = std::move(elements);
    return n;
}

const ClassData *Node::findClassData(const std::string &fieldName, int *index) const
{
    if (kind != Kind::Object)
        fail("not an object (looking for field " + fieldName + ")");
    // Starts at the most derived class, so a subclass field hides a superclass field of the same
    // name. The index written on success applies to desc->fields and to the parallel fields vector
    // of the returned entry.
    for (auto it = classData.rbegin(); it != classData.rend(); ++it) {
        const int i = it->desc->fieldIndex(fieldName);
        if (i >= 0) {
            *index = i;
            return &*it;
        }
    }
    fail("class " + className() + " has no field " + fieldName);
}

// Replaces a value only if its type matches the declaration exactly. There is no numeric
// conversion: an 'I' value is refused for a 'J' field. On failure the old value stays.
void Node::setField(const std::string &fieldName, const Value &v)
{
    int i = 0;
    // Dropping const is valid because this method is itself non-const; the lookup is shared with
    // the const accessor field().
    auto *cd = const_cast<ClassData *>(findClassData(fieldName, &i));
    const FieldDesc &f = cd->desc->fields[std::size_t(i)];
    if (isPrimitiveCode(f.type)) {
        if (v.type != f.type)
            fail("field " + fieldName + " has another type");
    } else if (v.type != 'L' || !fitsSignature(v.ref, f.signature)) {
        fail("value does not fit field " + fieldName);
    }
    cd->fields[std::size_t(i)] = v;
}

const std::string &Node::className() const
{
    // Gives nodes without a class, such as strings, an empty name that outlives the call, as the
    // result is a reference.
    static const std::string empty;
    return cls ? cls->name : empty;
}

// Compares the object's own class only; an instance of a subclass is refused. Returning the node
// lets calls be chained, as in characterValue.
const Node &Node::expectObject(const std::string &name) const
{
    if (kind != Kind::Object || className() != name)
        fail("expected an object of class " + name);
    return *this;
}

const Node &Node::expectArray(const std::string &name) const
{
    if (kind != Kind::Array || className() != name)
        fail("expected an array of class " + name);
    return *this;
}

// Hands out a reference into the node, so it lasts only as long as the node and its classData stay
// unchanged.
const Value &Node::field(const std::string &name) const
{
    int i = 0;
    const ClassData *cd = findClassData(name, &i);
    return cd->fields[std::size_t(i)];
}

namespace {
// Common check for the typed accessors below. It keeps them from reading the member of Value that
// the stored type does not use, and it makes a mismatch an error instead of a conversion.
const Value &typed(const Node &n, const std::string &name, char type)
{
    const Value &v = n.field(name);
    if (v.type != type)
        fail("field " + name + " of class " + n.className() + " has an unexpected type");
    return v;
}
} // namespace

std::int32_t Node::intField(const std::string &name) const
{
    return std::int32_t(typed(*this, name, 'I').i);
}
std::int64_t Node::longField(const std::string &name) const { return typed(*this, name, 'J').i; }
double Node::doubleField(const std::string &name) const { return typed(*this, name, 'D').d; }
float Node::floatField(const std::string &name) const
{
    return float(typed(*this, name, 'F').d);
}
bool Node::boolField(const std::string &name) const { return typed(*this, name, 'Z').i != 0; }
char16_t Node::charField(const std::string &name) const
{
    return char16_t(typed(*this, name, 'C').i);
}
NodePtr Node::refField(const std::string &name) const { return typed(*this, name, 'L').ref; }

// Annotations belong to one class in the chain, not to the object as a whole, so the caller names
// the class. An object whose chain lacks that class is an error, while a class without annotations
// gives an empty list.
const std::vector<Annotation> &Node::annotations(const std::string &ofClass) const
{
    for (const ClassData &cd : classData)
        if (cd.desc->name == ofClass)
            return cd.annotations;
    fail("object has no class " + ofClass);
}

std::vector<Annotation> &Node::annotations(const std::string &ofClass)
{
    // as_const selects the const overload; without it this method would call itself endlessly.
    return const_cast<std::vector<Annotation> &>(std::as_const(*this).annotations(ofClass));
}

std::size_t Node::length() const
{
    if (kind != Kind::Array)
        fail("not an array");
    // The character after the first bracket tells which of the three vectors holds the elements.
    // For "[[D" it is '[', so the elements are in refs, not in reals.
    const char e = cls->name[1];
    if (e == 'D' || e == 'F')
        return reals.size();
    if (isPrimitiveCode(e))
        return ints.size();
    return refs.size();
}

std::vector<std::int32_t> Node::toIntVector() const
{
    // Other integer arrays, such as "[J", also live in ints but are refused here, so narrowing the
    // elements to 32 bits loses nothing.
    expectArray("[I");
    return std::vector<std::int32_t>(ints.begin(), ints.end());
}

std::vector<double> Node::toDoubleVector() const
{
    expectArray("[D");
    return reals;
}

// ---------------------------------------------------------------- boxes, hash table

namespace {
// One shared descriptor, created on first use. The signature is empty because checkFieldOrder asks
// for one only on reference fields.
ClassDescPtr characterDesc()
{
    static const ClassDescPtr d = [] {
        auto c = std::make_shared<ClassDesc>();
        c->name = "java.lang.Character";
        c->serialVersionUID = suid::character;
        c->fields.push_back({'C', "value", ""});
        return ClassDescPtr(c);
    }();
    return d;
}

ClassDescPtr integerDesc()
{
    static const ClassDescPtr d = [] {
        auto num = std::make_shared<ClassDesc>();
        num->name = "java.lang.Number";
        num->serialVersionUID = suid::number;
        auto c = std::make_shared<ClassDesc>();
        c->name = "java.lang.Integer";
        c->serialVersionUID = suid::integer;
        c->fields.push_back({'I', "value", ""});
        // Number declares no fields but still takes part in the chain, so an Integer node has two
        // ClassData entries: an empty one for Number, then the one with "value".
        c->superClass = num;
        return ClassDescPtr(c);
    }();
    return d;
}

ClassDescPtr hashtableDesc()
{
    static const ClassDescPtr d = [] {
        auto c = std::make_shared<ClassDesc>();
        c->name = "java.util.Hashtable";
        c->serialVersionUID = suid::hashtable;
        // SC_WRITE_METHOD tells both sides that annotations follow the fields. The entries are
        // stored there, and writeObjectNode would refuse them without this flag.
        c->flags = SC_SERIALIZABLE | SC_WRITE_METHOD;
        c->fields.push_back({'F', "loadFactor", ""});
        c->fields.push_back({'I', "threshold", ""});
        return ClassDescPtr(c);
    }();
    return d;
}

// The platform's hash code of a key.
std::int32_t keyHash(const NodePtr &k)
{
    if (!k)
        fail("a hash table key cannot be null");
    if (k->isString()) {
        // Unsigned arithmetic makes overflow wrap modulo 2^32 as Java's int does; signed overflow
        // would be undefined. For "ab" the result is 31 * 97 + 98 = 3105.
        std::uint32_t h = 0;
        for (const QChar c : k->text)
            h = 31 * h + c.unicode();
        return std::int32_t(h);
    }
    if (k->isObject() && k->className() == "java.lang.Character")
        return characterValue(k);
    if (k->isObject() && k->className() == "java.lang.Integer")
        return integerValue(k);
    fail("unsupported hash table key");
}

bool sameKey(const NodePtr &a, const NodePtr &b)
{
    if (a->isString() || b->isString())
        return a->isString() && b->isString() && a->text == b->text;
    // For the supported boxes the hash is the value itself, so equal class and equal hash mean
    // equal keys. That would not hold for strings, which are compared by text above.
    return a->className() == b->className() && keyHash(a) == keyHash(b);
}
} // namespace

NodePtr makeCharacter(char16_t c)
{
    NodePtr n = Node::makeObject(characterDesc());
    n->setField("value", Value::Char(c));
    return n;
}

NodePtr makeInteger(std::int32_t v)
{
    NodePtr n = Node::makeObject(integerDesc());
    n->setField("value", Value::Int(v));
    return n;
}

char16_t characterValue(const NodePtr &n)
{
    if (!n)
        fail("expected a character, found null");
    // Goes through expectObject, so any other class, a boxed Integer included, is an error rather
    // than a conversion.
    return n->expectObject("java.lang.Character").charField("value");
}

std::int32_t integerValue(const NodePtr &n)
{
    if (!n)
        fail("expected an integer, found null");
    return n->expectObject("java.lang.Integer").intField("value");
}

// Replays the insertions and growth of a Java Hashtable, because the bucket layout decides the
// order in which entries are written. Changing the start capacity, the load factor or any of the
// loop directions would change the resulting stream.
NodePtr makeHashtable(const std::vector<std::pair<NodePtr, NodePtr>> &entries)
{
    constexpr float loadFactor = 0.75f;
    constexpr float maxThreshold = float(0x7FFFFFFF - 8 + 1);
    std::int32_t capacity = 11;
    // 11 * 0.75 = 8.25 is cut to 8, so the ninth entry triggers growth.
    std::int32_t threshold = std::int32_t(std::min(float(capacity) * loadFactor, maxThreshold));
    struct Entry {
        std::int32_t hash;
        std::size_t index;
    };
    // Each bucket lists its chain from the head.
    std::vector<std::vector<Entry>> table(std::size_t(capacity), std::vector<Entry>{});
    std::int32_t count = 0;
    for (std::size_t k = 0; k < entries.size(); ++k) {
        // Compares with every earlier key, so the cost grows with the square of the number of
        // entries.
        for (std::size_t j = 0; j < k; ++j)
            if (sameKey(entries[j].first, entries[k].first))
                fail("repeated hash table key");
        const std::int32_t hash = keyHash(entries[k].first);
        // Growth happens before the new entry goes in. At count 8 the capacity goes from 11 to 23
        // and the threshold to 17; the eighteenth entry then leads to 47 and 35.
        if (count >= threshold) {
            const std::int32_t newCapacity = capacity * 2 + 1;
            threshold = std::int32_t(std::min(float(newCapacity) * loadFactor, maxThreshold));
            std::vector<std::vector<Entry>> next(std::size_t(newCapacity), std::vector<Entry>{});
            // Old buckets are moved from the last to the first and each chain from its head,
            // always inserting at the new head. Entries that stay together in a bucket therefore
            // swap their relative order, which shows in the final sequence.
            for (std::int32_t i = capacity; i-- > 0;)
                for (const Entry &e : table[std::size_t(i)]) {
                    auto &b = next[std::size_t((e.hash & 0x7FFFFFFF) % newCapacity)];
                    b.insert(b.begin(), e);
                }
            table = std::move(next);
            capacity = newCapacity;
        }
        // Masking the sign bit keeps the remainder non-negative: a hash of -1 becomes 2147483647
        // and goes to bucket 1 of 11.
        auto &b = table[std::size_t((hash & 0x7FFFFFFF) % capacity)];
        b.insert(b.begin(), Entry{hash, k});
        ++count;
    }
    // The platform writes the entries through a stack: the last one met first.
    std::vector<std::size_t> order;
    for (const auto &b : table)
        for (const Entry &e : b)
            order.push_back(e.index);
    // With Integer keys 1 and 12 inserted in that order, both share bucket 1 and the chain reads
    // 12, 1; reversed, 1 is written before 12.
    std::reverse(order.begin(), order.end());

    NodePtr n = Node::makeObject(hashtableDesc());
    n->setField("loadFactor", Value::Float(loadFactor));
    n->setField("threshold", Value::Int(threshold));
    DataWriter w;
    // The 8 bytes of capacity and count must be the first annotation, in this order, since
    // hashtableEntries reads them that way. Keys and values follow alternately, one annotation
    // each.
    w.writeInt32(capacity);
    w.writeInt32(count);
    auto &ann = n->annotations("java.util.Hashtable");
    ann.push_back(Annotation{true, w.data(), nullptr});
    for (std::size_t i : order) {
        ann.push_back(Annotation{false, {}, entries[i].first});
        ann.push_back(Annotation{false, {}, entries[i].second});
    }
    return n;
}

// Returns the pairs in stream order without rebuilding any buckets. The table must be exactly a
// java.util.Hashtable, and the nodes in the result are shared with it, not copied.
std::vector<std::pair<NodePtr, NodePtr>> hashtableEntries(const Node &table)
{
    table.expectObject("java.util.Hashtable");
    const auto &ann = table.annotations("java.util.Hashtable");
    if (ann.empty() || !ann[0].isBlock || ann[0].block.size() != 8)
        fail("hash table without its size data");
    DataReader r(ann[0].block);
    const std::int32_t capacity = r.readInt32();
    const std::int32_t count = r.readInt32();
    // One block plus two items per entry: three entries need 7 annotations. The equality also
    // guarantees that ann[i + 1] exists in the loop below. The count is converted to size_t before
    // doubling so that it cannot overflow 32 bits.
    if (capacity < 0 || count < 0 || std::size_t(count) * 2 + 1 != ann.size())
        fail("hash table size does not match its entries");
    std::vector<std::pair<NodePtr, NodePtr>> out;
    out.reserve(std::size_t(count));
    for (std::size_t i = 1; i < ann.size(); i += 2) {
        if (ann[i].isBlock || ann[i + 1].isBlock)
            fail("unexpected block data in hash table");
        if (!ann[i].object || !ann[i + 1].object)
            fail("null key or value in hash table");
        out.emplace_back(ann[i].object, ann[i + 1].object);
    }
    return out;
}

// Number is listed because the descriptor of Integer brings its superclass along, and
// readClassDesc checks that one too. String keys need no entry, as strings carry no class
// descriptor. An existing entry for one of these names is overwritten.
void addHashtableClasses(ClassWhitelist &whitelist)
{
    whitelist["java.util.Hashtable"] = suid::hashtable;
    whitelist["java.lang.Character"] = suid::character;
    whitelist["java.lang.Integer"] = suid::integer;
    whitelist["java.lang.Number"] = suid::number;
}

// ---------------------------------------------------------------- reader

struct ObjectReader::Impl {
    DataReader in;
    ClassWhitelist allowed;
    Limits limits;
    // Handle table: class descriptors and nodes.
    std::vector<std::variant<ClassDescPtr, NodePtr>> handles;
    // Objects and reference arrays whose contents are still being read. A reference to one of them
    // would close a cycle, which readContentAfterCode refuses.
    std::set<const Node *> incomplete;
    // Running total for the life of the reader; it is not reset between calls of readObject.
    std::int64_t elements = 0;

    Impl(QByteArray data, ClassWhitelist a, Limits l)
        : in(std::move(data)), allowed(std::move(a)), limits(l)
    {
    }

    std::string at() const { return " at offset " + std::to_string(in.position()); }

    // Bounds the total work across the whole stream, where the other limits bound single items.
    // Fields, array elements and annotation items all count.
    void budget(std::int64_t n)
    {
        elements += n;
        if (elements > limits.maxTotalElements)
            fail("stream holds too many elements");
    }

    std::size_t newHandle()
    {
        if (std::int64_t(handles.size()) >= limits.maxHandles)
            fail("too many objects in stream");
        // Reserves the next number with an empty slot, a null ClassDescPtr. The owner fills it
        // later through the index; a kept reference could dangle once the vector grows.
        handles.emplace_back();
        return handles.size() - 1;
    }

    const std::variant<ClassDescPtr, NodePtr> &handle()
    {
        const std::int32_t h = in.readInt32();
        // Slot i has the wire handle BASE_WIRE_HANDLE + i. Subtracting in 64 bits keeps any 32-bit
        // input from overflowing.
        const std::int64_t i = std::int64_t(h) - BASE_WIRE_HANDLE;
        if (i < 0 || i >= std::int64_t(handles.size()))
            fail("invalid reference" + at());
        return handles[std::size_t(i)];
    }

    // Used for class and field names, which take no handle, unlike the strings read by
    // readStringBody.
    QString readUtf()
    {
        const std::uint16_t n = in.readUInt16();
        return decodeModifiedUtf8(in.readBytes(n));
    }

    NodePtr readStringBody(bool isLong)
    {
        // The length counts encoded bytes, not characters, and so does maxStringLength.
        const std::int64_t n = isLong ? in.readInt64() : std::int64_t(in.readUInt16());
        if (n < 0 || n > limits.maxStringLength)
            fail("string too long" + at());
        in.requireCount(n, 1);
        const std::size_t h = newHandle();
        NodePtr node = Node::makeString(decodeModifiedUtf8(in.readBytes(qsizetype(n))));
        handles[h] = node;
        return node;
    }

    // A field type string: a new string or a reference to one.
    std::string readTypeString()
    {
        const std::uint8_t tc = in.readUInt8();
        NodePtr s;
        if (tc == TC_STRING || tc == TC_LONGSTRING) {
            s = readStringBody(tc == TC_LONGSTRING);
        } else if (tc == TC_REFERENCE) {
            const auto &h = handle();
            if (!std::holds_alternative<NodePtr>(h) || !std::get<NodePtr>(h)->isString())
                fail("field type is not a string" + at());
            s = std::get<NodePtr>(h);
        } else {
            fail("field type expected" + at());
        }
        // A new type string has taken a handle of its own, and later fields of the same type may
        // refer back to it.
        return s->text.toStdString();
    }

    // Returns null for TC_NULL, which ends a superclass chain. The chain argument counts
    // descriptors written out in a row; where a reference continues the chain, chainOf limits its
    // full length.
    ClassDescPtr readClassDesc(int chain)
    {
        if (chain > limits.maxClassChain)
            fail("class chain too long" + at());
        const std::uint8_t tc = in.readUInt8();
        if (tc == TC_NULL)
            return nullptr;
        if (tc == TC_REFERENCE) {
            const auto &h = handle();
            if (!std::holds_alternative<ClassDescPtr>(h) || !std::get<ClassDescPtr>(h))
                fail("reference is not a class descriptor" + at());
            return std::get<ClassDescPtr>(h);
        }
        if (tc != TC_CLASSDESC)
            fail("class descriptor expected" + at());
        auto desc = std::make_shared<ClassDesc>();
        desc->name = readUtf().toStdString();
        desc->serialVersionUID = in.readInt64();
        // The handle is taken before the fields and the superclass are read, since their type
        // strings and descriptors take the following numbers.
        const std::size_t h = newHandle();
        const auto it = allowed.find(desc->name);
        // A class outside the whitelist, or one with another serial version identifier, stops the
        // reading before its flags and fields are looked at.
        if (it == allowed.end())
            fail("unexpected class " + desc->name + at());
        if (it->second != desc->serialVersionUID)
            fail("class " + desc->name + " has an unexpected serial version identifier");
        desc->flags = in.readUInt8();
        if (desc->flags != SC_SERIALIZABLE && desc->flags != (SC_SERIALIZABLE | SC_WRITE_METHOD))
            fail("class " + desc->name + " has unsupported flags");
        const std::int16_t nfields = in.readInt16();
        if (nfields < 0 || nfields > limits.maxFields)
            fail("class " + desc->name + " has a bad field count");
        for (int i = 0; i < nfields; ++i) {
            FieldDesc f;
            f.type = char(in.readUInt8());
            f.name = readUtf().toStdString();
            if (f.type == 'L' || f.type == '[')
                f.signature = readTypeString();
            desc->fields.push_back(std::move(f));
        }
        checkFieldOrder(*desc);
        // The end mark has to come at once, so any class annotation at all is an error.
        if (in.readUInt8() != TC_ENDBLOCKDATA)
            fail("class annotations are not supported (class " + desc->name + ")");
        desc->superClass = readClassDesc(chain + 1);
        if (desc->isArray()) {
            if (!validSignature(desc->name, false) || !desc->fields.empty() || desc->superClass ||
                desc->flags != SC_SERIALIZABLE)
                fail("malformed array class " + desc->name);
        } else if (desc->name.find('[') != std::string::npos) {
            fail("malformed class name " + desc->name);
        }
        // Filled only now. While the superclass was being read the slot was null, so a descriptor
        // that named itself as its own ancestor was refused as a bad reference.
        handles[h] = ClassDescPtr(desc);
        return desc;
    }

    Value readPrimitive(char type)
    {
        switch (type) {
        case 'B': return Value::Byte(in.readInt8());
        case 'C': return Value::Char(char16_t(in.readUInt16()));
        case 'D': return Value::Double(in.readDouble());
        case 'F': return Value::Float(in.readFloat());
        case 'I': return Value::Int(in.readInt32());
        case 'J': return Value::Long(in.readInt64());
        case 'S': return Value::Short(in.readInt16());
        // Only 'Z' is left when the caller has checked the code. Any non-zero byte counts as true.
        default: {
            const std::uint8_t b = in.readUInt8();
            Value v = Value::Bool(b != 0);
            return v;
        }
        }
    }

    NodePtr readObjectBody(int depth)
    {
        ClassDescPtr desc = readClassDesc(0);
        if (!desc || desc->isArray())
            fail("object without a class" + at());
        // Comes after the class descriptor and before the field values, matching writeObjectNode;
        // objects inside the fields take later numbers.
        const std::size_t h = newHandle();
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Object;
        node->cls = desc;
        handles[h] = node;
        incomplete.insert(node.get());
        // Values are stored per class from the topmost superclass down, so reading in any other
        // order would assign bytes to the wrong fields.
        for (const ClassDescPtr &c : chainOf(desc)) {
            ClassData cd;
            cd.desc = c;
            budget(std::int64_t(c->fields.size()));
            for (const FieldDesc &f : c->fields) {
                if (isPrimitiveCode(f.type)) {
                    cd.fields.push_back(readPrimitive(f.type));
                } else {
                    NodePtr v = readContent(depth + 1);
                    if (!fitsSignature(v, f.signature))
                        fail("field " + f.name + " of class " + c->name + " holds a value of another type");
                    cd.fields.push_back(Value::Ref(std::move(v)));
                }
            }
            if (c->flags & SC_WRITE_METHOD) {
                for (;;) {
                    const std::uint8_t tc = in.readUInt8();
                    if (tc == TC_ENDBLOCKDATA)
                        break;
                    // Every item costs something, even an empty block, so a long run of empty
                    // blocks also reaches the limit.
                    budget(1);
                    if (tc == TC_BLOCKDATA || tc == TC_BLOCKDATALONG) {
                        const std::int64_t n =
                            tc == TC_BLOCKDATA ? std::int64_t(in.readUInt8()) : std::int64_t(in.readInt32());
                        if (n < 0)
                            fail("bad block length" + at());
                        in.requireCount(n, 1);
                        QByteArray bytes = in.readBytes(qsizetype(n));
                        // Neighbouring blocks are merged, as their borders carry no meaning. Data
                        // that writeBlock split into 1024, 1024 and 952 bytes comes back as one
                        // annotation of 3000 bytes.
                        if (!cd.annotations.empty() && cd.annotations.back().isBlock)
                            cd.annotations.back().block.append(bytes);
                        else
                            cd.annotations.push_back(Annotation{true, bytes, nullptr});
                    } else {
                        // The type code has already been consumed by the test for the end mark, so
                        // readContent, which reads one itself, cannot be used here.
                        NodePtr o = readContentAfterCode(tc, depth + 1);
                        cd.annotations.push_back(Annotation{false, {}, std::move(o)});
                    }
                }
            }
            node->classData.push_back(std::move(cd));
        }
        incomplete.erase(node.get());
        return node;
    }

    NodePtr readArrayBody(int depth)
    {
        ClassDescPtr desc = readClassDesc(0);
        if (!desc || !desc->isArray())
            fail("array without an array class" + at());
        const std::size_t h = newHandle();
        const std::int32_t len = in.readInt32();
        if (len < 0 || len > limits.maxArrayLength)
            fail("bad array length" + at());
        // The length is charged before any memory is reserved for the elements.
        budget(len);
        const char e = desc->name[1];
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Array;
        node->cls = desc;
        handles[h] = node;
        // Primitive arrays cannot contain references, so they never need an entry in incomplete.
        if (isPrimitiveCode(e)) {
            in.requireCount(len, primitiveSize(e));
            if (e == 'D' || e == 'F') {
                node->reals.reserve(std::size_t(len));
                for (std::int32_t i = 0; i < len; ++i)
                    node->reals.push_back(readPrimitive(e).d);
            } else {
                node->ints.reserve(std::size_t(len));
                for (std::int32_t i = 0; i < len; ++i)
                    node->ints.push_back(readPrimitive(e).i);
            }
            return node;
        }
        // The count uses a size of 1 because every element takes at least its type code, as a null
        // does.
        in.requireCount(len, 1);
        incomplete.insert(node.get());
        const std::string component = desc->name.substr(1);
        node->refs.reserve(std::size_t(len));
        for (std::int32_t i = 0; i < len; ++i) {
            NodePtr v = readContent(depth + 1);
            if (!fitsSignature(v, component))
                fail("element of array " + desc->name + " has another type" + at());
            node->refs.push_back(std::move(v));
        }
        incomplete.erase(node.get());
        return node;
    }

    NodePtr readContent(int depth) { return readContentAfterCode(in.readUInt8(), depth); }

    // The depth test covers all recursion through fields, annotations and array elements, as each
    // passes depth + 1 and comes back here.
    NodePtr readContentAfterCode(std::uint8_t tc, int depth)
    {
        if (depth > limits.maxDepth)
            fail("objects nested too deeply" + at());
        switch (tc) {
        case TC_NULL:
            return nullptr;
        case TC_REFERENCE: {
            const auto &h = handle();
            if (!std::holds_alternative<NodePtr>(h) || !std::get<NodePtr>(h))
                fail("reference is not an object" + at());
            const NodePtr &n = std::get<NodePtr>(h);
            if (incomplete.count(n.get()))
                fail("cyclic reference" + at());
            // Gives back the same node, not a copy, so an object referenced twice is shared in the
            // result and a change through one path shows through the other.
            return n;
        }
        case TC_STRING:
        case TC_LONGSTRING:
            return readStringBody(tc == TC_LONGSTRING);
        case TC_OBJECT:
            return readObjectBody(depth);
        case TC_ARRAY:
            return readArrayBody(depth);
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", unsigned(tc));
            fail(std::string("unsupported stream element ") + buf + at());
        }
        }
    }
};

// Reads the magic number and version, so construction itself can fail. A FormatError met on the
// way is turned into an ObjectStreamError.
ObjectReader::ObjectReader(QByteArray data, ClassWhitelist allowed, Limits limits)
    : d(std::make_unique<Impl>(std::move(data), std::move(allowed), limits))
{
    try {
        if (d->in.readUInt16() != STREAM_MAGIC)
            fail("not an object stream (bad magic)");
        if (d->in.readUInt16() != STREAM_VERSION)
            fail("unsupported object stream version");
    } catch (const ObjectStreamError &) {
        throw;
    } catch (const FormatError &e) {
        throw ObjectStreamError(std::string("truncated object stream: ") + e.what());
    }
}

// Defined here because destroying the unique_ptr needs the complete Impl.
ObjectReader::~ObjectReader() = default;

// May be called repeatedly for several objects in one stream. The handle table is kept between
// calls, so a later object can refer to an earlier one.
NodePtr ObjectReader::readObject()
{
    try {
        return d->readContent(0);
    } catch (const ObjectStreamError &) {
        throw;
    } catch (const FormatError &e) {
        throw ObjectStreamError(std::string("truncated object stream: ") + e.what());
    } catch (const std::bad_alloc &) {
        throw ObjectStreamError("object stream too large");
    }
}

bool ObjectReader::atEnd() const { return d->in.atEnd(); }

// ---------------------------------------------------------------- writer

struct ObjectWriter::Impl {
    DataWriter out;
    // One counter serves all three maps below, as classes, type strings and nodes share a single
    // numbering.
    std::int32_t next = 0;
    // Keyed by name, so two descriptors with the same name count as one class and only the first
    // is written out.
    std::unordered_map<std::string, std::int32_t> classHandles;
    std::unordered_map<std::string, std::int32_t> typeStrings;
    // Keyed by address: equal strings in separate nodes are written twice, one node used twice
    // becomes a reference. Nodes must therefore stay alive as long as more objects are written.
    std::unordered_map<const Node *, std::int32_t> nodeHandles;

    std::int32_t assign() { return BASE_WIRE_HANDLE + next++; }

    void writeU8(std::uint8_t v) { out.writeInt8(std::int8_t(v)); }

    void writeUtf(const std::string &s)
    {
        const QByteArray b = encodeModifiedUtf8(QString::fromStdString(s));
        if (b.size() > 0xFFFF)
            fail("name too long");
        // The length is an unsigned 16-bit number passed through a signed writer; 40000 keeps its
        // bits, 0x9C40, and readUInt16 restores it.
        out.writeInt16(std::int16_t(std::uint16_t(b.size())));
        out.writeBytes(b);
    }

    void writeStringData(const QString &s)
    {
        const QByteArray b = encodeModifiedUtf8(s);
        // The encoded size decides, not the number of characters: 65535 bytes still use the short
        // form, 65536 need the 64-bit length.
        if (b.size() > 0xFFFF) {
            writeU8(TC_LONGSTRING);
            out.writeInt64(b.size());
        } else {
            writeU8(TC_STRING);
            out.writeInt16(std::int16_t(std::uint16_t(b.size())));
        }
        out.writeBytes(b);
    }

    void writeTypeString(const std::string &sig)
    {
        const auto it = typeStrings.find(sig);
        if (it != typeStrings.end()) {
            writeU8(TC_REFERENCE);
            out.writeInt32(it->second);
            return;
        }
        // assign() comes first here and in the other write methods wherever nested items could
        // follow; readStringBody takes its number at the corresponding point.
        typeStrings[sig] = assign();
        writeStringData(QString::fromStdString(sig));
    }

    void writeClassDesc(const ClassDescPtr &desc, int chain)
    {
        if (!desc) {
            writeU8(TC_NULL);
            return;
        }
        if (chain > 64)
            fail("class chain too long");
        const auto it = classHandles.find(desc->name);
        if (it != classHandles.end()) {
            writeU8(TC_REFERENCE);
            out.writeInt32(it->second);
            return;
        }
        checkFieldOrder(*desc);
        writeU8(TC_CLASSDESC);
        // Registered before the fields and the superclass, in step with readClassDesc. For
        // Integer, its descriptor gets one number and Number the next.
        classHandles[desc->name] = assign();
        writeUtf(desc->name);
        out.writeInt64(desc->serialVersionUID);
        writeU8(desc->flags);
        // The count is written as a signed 16-bit number, and the reader refuses negative ones.
        if (desc->fields.size() > 0x7FFF)
            fail("too many fields");
        out.writeInt16(std::int16_t(desc->fields.size()));
        for (const FieldDesc &f : desc->fields) {
            writeU8(std::uint8_t(f.type));
            writeUtf(f.name);
            if (!isPrimitiveCode(f.type))
                writeTypeString(f.signature);
        }
        writeU8(TC_ENDBLOCKDATA);
        writeClassDesc(desc->superClass, chain + 1);
    }

    // Chooses the encoding by the type argument and not by v.type, which lets writeArray reuse one
    // untyped Value for all elements.
    void writePrimitive(char type, const Value &v)
    {
        switch (type) {
        case 'B': out.writeInt8(std::int8_t(v.i)); break;
        case 'C': out.writeInt16(std::int16_t(std::uint16_t(v.i))); break;
        case 'D': out.writeDouble(v.d); break;
        case 'F': out.writeFloat(float(v.d)); break;
        case 'I': out.writeInt32(std::int32_t(v.i)); break;
        case 'J': out.writeInt64(v.i); break;
        case 'S': out.writeInt16(std::int16_t(v.i)); break;
        default: out.writeBool(v.i != 0); break;
        }
    }

    void writeBlock(const QByteArray &b)
    {
        // Cuts the data into pieces of at most 1024 bytes. 1100 bytes give a long block of 1024
        // and a short one of 76; empty data writes nothing.
        for (qsizetype pos = 0; pos < b.size(); pos += 1024) {
            const qsizetype n = std::min<qsizetype>(1024, b.size() - pos);
            if (n <= 0xFF) {
                writeU8(TC_BLOCKDATA);
                writeU8(std::uint8_t(n));
            } else {
                writeU8(TC_BLOCKDATALONG);
                out.writeInt32(std::int32_t(n));
            }
            out.writeBytes(b.mid(pos, n));
        }
    }

    // Mirrors readContentAfterCode. An error thrown further down leaves the bytes written so far
    // in the output, so the writer's data must not be used afterwards.
    void writeNode(const NodePtr &n, int depth)
    {
        if (!n) {
            writeU8(TC_NULL);
            return;
        }
        if (depth > 256)
            fail("tree nested too deeply");
        const auto it = nodeHandles.find(n.get());
        if (it != nodeHandles.end()) {
            writeU8(TC_REFERENCE);
            out.writeInt32(it->second);
            return;
        }
        switch (n->kind) {
        case Node::Kind::String:
            nodeHandles[n.get()] = assign();
            writeStringData(n->text);
            return;
        case Node::Kind::Array:
            writeArray(n, depth);
            return;
        case Node::Kind::Object:
            writeObjectNode(n, depth);
            return;
        }
    }

    void writeArray(const NodePtr &n, int depth)
    {
        if (!n->cls || !n->cls->isArray())
            fail("array node without an array class");
        writeU8(TC_ARRAY);
        writeClassDesc(n->cls, 0);
        // Follows the class descriptor and precedes the elements, like newHandle in readArrayBody.
        // Swapping these steps would shift the number of every later item.
        nodeHandles[n.get()] = assign();
        const char e = n->cls->name[1];
        const std::size_t len = n->length();
        if (len > 0x7FFFFFFF)
            fail("array too long");
        out.writeInt32(std::int32_t(len));
        if (e == 'D' || e == 'F') {
            for (double v : n->reals)
                writePrimitive(e, Value::Double(v));
        } else if (isPrimitiveCode(e)) {
            Value v;
            for (std::int64_t x : n->ints) {
                v.i = x;
                writePrimitive(e, v);
            }
        } else {
            const std::string component = n->cls->name.substr(1);
            for (const NodePtr &x : n->refs) {
                if (!fitsSignature(x, component))
                    fail("element does not fit array class " + n->cls->name);
                writeNode(x, depth + 1);
            }
        }
    }

    void writeObjectNode(const NodePtr &n, int depth)
    {
        const std::vector<ClassDescPtr> chain = chainOf(n->cls);
        // Values are matched to classes by position, so the node needs exactly one ClassData per
        // class in the chain.
        if (chain.size() != n->classData.size())
            fail("object data does not match class " + n->className());
        writeU8(TC_OBJECT);
        writeClassDesc(n->cls, 0);
        // For a lone boxed Integer in a new writer, the Integer descriptor has the base handle,
        // Number the next, and the object itself the third.
        nodeHandles[n.get()] = assign();
        for (std::size_t k = 0; k < chain.size(); ++k) {
            const ClassData &cd = n->classData[k];
            const ClassDesc &c = *chain[k];
            if (cd.fields.size() != c.fields.size())
                fail("object data does not match class " + c.name);
            for (std::size_t i = 0; i < c.fields.size(); ++i) {
                const FieldDesc &f = c.fields[i];
                const Value &v = cd.fields[i];
                if (isPrimitiveCode(f.type)) {
                    if (v.type != f.type)
                        fail("field " + f.name + " holds a value of another type");
                    writePrimitive(f.type, v);
                } else {
                    if (v.type != 'L' || !fitsSignature(v.ref, f.signature))
                        fail("field " + f.name + " holds a value of another type");
                    writeNode(v.ref, depth + 1);
                }
            }
            // The end mark is written even when there are no annotations, because the reader looks
            // for it whenever the flag is set.
            if (c.flags & SC_WRITE_METHOD) {
                for (const Annotation &a : cd.annotations) {
                    if (a.isBlock)
                        writeBlock(a.block);
                    else
                        writeNode(a.object, depth + 1);
                }
                writeU8(TC_ENDBLOCKDATA);
            } else if (!cd.annotations.empty()) {
                // Without the flag the reader expects no extra data after the fields, so
                // annotations cannot be represented and are refused instead of dropped.
                fail("class " + c.name + " writes no own data");
            }
        }
    }
};

ObjectWriter::ObjectWriter() : d(std::make_unique<Impl>())
{
    d->out.writeInt16(std::int16_t(STREAM_MAGIC));
    d->out.writeInt16(STREAM_VERSION);
}

ObjectWriter::~ObjectWriter() = default;

// Later calls append to the same stream and refer back to nodes and classes already written.
void ObjectWriter::writeObject(const NodePtr &n) { d->writeNode(n, 0); }

QByteArray ObjectWriter::data() const { return d->out.data(); }

// For streams that hold exactly one object: any byte left after it is an error. The result is null
// if the stream holds a null reference.
NodePtr readStream(const QByteArray &data, const ClassWhitelist &allowed, Limits limits)
{
    ObjectReader r(data, allowed, limits);
    NodePtr n = r.readObject();
    if (!r.atEnd())
        fail("unexpected data after the object");
    return n;
}

QByteArray writeStream(const NodePtr &root)
{
    ObjectWriter w;
    w.writeObject(root);
    return w.data();
}

} // namespace objstream
} // namespace pelnora
