// The node tree of object streams, the boxed values and the hash table, and
// the checks of descriptors and values the reader (ObjectReader.cpp) and the
// writer (ObjectWriter.cpp) share.

#include "predict/ObjectStream.h"

#include "predict/ObjectStreamChecks.h"

#include <algorithm>
#include <set>

namespace pelnora {
namespace objstream {

namespace {

// Field signatures separate packages with '/', class names with '.'. Only the separators change,
// so brackets, 'L' and ';' survive and an array signature becomes directly comparable with an
// array class name.
std::string dotted(const std::string &sig)
{
    std::string s = sig;
    std::replace(s.begin(), s.end(), '/', '.');
    return s;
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

} // namespace

using namespace detail;

std::vector<ClassDescPtr> ClassDesc::chainOf(const ClassDescPtr &desc)
{
    std::vector<ClassDescPtr> chain;
    for (ClassDescPtr c = desc; c; c = c->superClass) {
        chain.push_back(c);
        if (chain.size() > 64)
            fail("class chain too long");
    }
    std::reverse(chain.begin(), chain.end());
    return chain;
}

bool Node::fitsSignature(const NodePtr &n, const std::string &sig)
{
    if (!n)
        return true;
    if (sig == "Ljava/lang/Object;")
        return true;
    if (sig[0] == '[')
        return n->isArray() && n->cls->name == dotted(sig);
    if (sig == "Ljava/lang/String;")
        return n->isString();
    if (!n->isObject())
        return false;
    return objectHasClass(*n, dotted(sig.substr(1, sig.size() - 2)));
}

void ClassDesc::checkFieldOrder() const
{
    bool seenObject = false;
    std::set<std::string> names;
    for (const FieldDesc &f : fields) {
        const bool prim = isPrimitiveCode(f.type);
        if (!prim && f.type != 'L' && f.type != '[')
            fail("class " + name + ": unknown field type code");
        if (prim && seenObject)
            fail("class " + name + ": illegal field order");
        if (!prim) {
            seenObject = true;
            if (!validSignature(f.signature, false) || f.signature[0] != (f.type == '[' ? '[' : 'L'))
                fail("class " + name + ": bad type of field " + f.name);
        }
        if (f.name.empty() || !names.insert(f.name).second)
            fail("class " + name + ": bad or repeated field name");
    }
}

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

NodePtr Node::makeObject(ClassDescPtr desc)
{
    if (!desc || desc->isArray())
        fail("an object needs a class descriptor");
    auto n = std::make_shared<Node>();
    n->kind = Kind::Object;
    n->cls = desc;
    for (const ClassDescPtr &c : ClassDesc::chainOf(desc)) {
        c->checkFieldOrder();
        ClassData cd;
        cd.desc = c;
        for (const FieldDesc &f : c->fields) {
            Value v;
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

} // namespace objstream
} // namespace pelnora
