// Reading of object streams into node trees (see ObjectStream.h).

#include "predict/ObjectStream.h"

#include "predict/ObjectStreamChecks.h"

#include <cstdio>
#include <set>
#include <variant>

namespace pelnora {
namespace objstream {

using namespace detail;

namespace {

// The stream's modified UTF-8: NUL as two bytes, characters beyond U+FFFF as
// two encoded surrogates.
QString decodeModifiedUtf8(const QByteArray &b)
{
    QString out;
    // The byte count is an upper bound for the characters, since each takes one to three bytes.
    out.reserve(b.size());
    const auto *p = reinterpret_cast<const unsigned char *>(b.constData());
    const qsizetype n = b.size();
    qsizetype i = 0;
    while (i < n) {
        const unsigned c = p[i];
        if (c >= 0x01 && c <= 0x7F) {
            out.append(QChar(char16_t(c)));
            i += 1;
        } else if ((c & 0xE0) == 0xC0) {
            // The length test comes first so that p[i + 1] is not read past the end. Example: C3
            // A9 gives (3 << 6) | 0x29 = 0xE9, and C0 80 gives the NUL character.
            if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80)
                fail("malformed string data");
            out.append(QChar(char16_t(((c & 0x1F) << 6) | (p[i + 1] & 0x3F))));
            i += 2;
        } else if ((c & 0xF0) == 0xE0) {
            if (i + 2 >= n || (p[i + 1] & 0xC0) != 0x80 || (p[i + 2] & 0xC0) != 0x80)
                fail("malformed string data");
            // Example: E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC. Each half of a surrogate pair
            // passes here as its own unit, and the two then stand side by side as UTF-16 needs
            // them.
            out.append(QChar(char16_t(((c & 0x0F) << 12) | ((p[i + 1] & 0x3F) << 6) |
                                      (p[i + 2] & 0x3F))));
            i += 3;
        } else {
            // Reached by a plain zero byte, a stray continuation byte and the four-byte lead bytes
            // of standard UTF-8, none of which this encoding uses.
            fail("malformed string data");
        }
    }
    return out;
}

} // namespace

struct ObjectReader::Impl {
    DataReader in;
    ClassWhitelist allowed;
    Limits limits;
    // Handle table: class descriptors and nodes.
    std::vector<std::variant<ClassDescPtr, NodePtr>> handles;
    // Objects and reference arrays whose contents are still being read; a reference to one of them
    // would close a cycle.
    std::set<const Node *> incomplete;
    // Running total for the whole stream, not per object, so many small arrays are limited just
    // like one large one.
    std::int64_t elements = 0;

    Impl(QByteArray data, ClassWhitelist a, Limits l)
        : in(std::move(data)), allowed(std::move(a)), limits(l)
    {
    }

    std::string at() const { return " at offset " + std::to_string(in.position()); }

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
        // The new slot holds a null class descriptor until the caller fills it, which is how
        // references to unfinished entries are recognised.
        handles.emplace_back();
        return handles.size() - 1;
    }

    const std::variant<ClassDescPtr, NodePtr> &handle()
    {
        const std::int32_t h = in.readInt32();
        // Widened to 64 bits before subtracting, so that a negative handle cannot overflow and
        // simply fails the range test.
        const std::int64_t i = std::int64_t(h) - BASE_WIRE_HANDLE;
        if (i < 0 || i >= std::int64_t(handles.size()))
            fail("invalid reference" + at());
        // Returned by reference into the table, so callers must copy what they need before reading
        // on, as a new handle may move the entries.
        return handles[std::size_t(i)];
    }

    QString readUtf()
    {
        // The length counts bytes, not characters. Names read this way take no handle, unlike the
        // strings of readStringBody.
        const std::uint16_t n = in.readUInt16();
        return decodeModifiedUtf8(in.readBytes(n));
    }

    NodePtr readStringBody(bool isLong)
    {
        const std::int64_t n = isLong ? in.readInt64() : std::int64_t(in.readUInt16());
        // Tested on the 64-bit value, before the cast to qsizetype and before anything is
        // allocated.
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
            // An unfilled slot holds the descriptor alternative and is therefore refused by the
            // first test.
            if (!std::holds_alternative<NodePtr>(h) || !std::get<NodePtr>(h)->isString())
                fail("field type is not a string" + at());
            s = std::get<NodePtr>(h);
        } else {
            fail("field type expected" + at());
        }
        return s->text.toStdString();
    }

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
        const std::size_t h = newHandle();
        const auto it = allowed.find(desc->name);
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
        desc->checkFieldOrder();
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
        // Whatever is not one of the seven codes above is read as a boolean, where any non-zero
        // byte is true. Callers therefore test isPrimitiveCode first.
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
        const std::size_t h = newHandle();
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Object;
        node->cls = desc;
        handles[h] = node;
        incomplete.insert(node.get());
        for (const ClassDescPtr &c : ClassDesc::chainOf(desc)) {
            ClassData cd;
            cd.desc = c;
            budget(std::int64_t(c->fields.size()));
            for (const FieldDesc &f : c->fields) {
                if (isPrimitiveCode(f.type)) {
                    cd.fields.push_back(readPrimitive(f.type));
                } else {
                    NodePtr v = readContent(depth + 1);
                    if (!Node::fitsSignature(v, f.signature))
                        fail("field " + f.name + " of class " + c->name + " holds a value of another type");
                    cd.fields.push_back(Value::Ref(std::move(v)));
                }
            }
            if (c->flags & SC_WRITE_METHOD) {
                for (;;) {
                    const std::uint8_t tc = in.readUInt8();
                    if (tc == TC_ENDBLOCKDATA)
                        break;
                    budget(1);
                    if (tc == TC_BLOCKDATA || tc == TC_BLOCKDATALONG) {
                        const std::int64_t n =
                            tc == TC_BLOCKDATA ? std::int64_t(in.readUInt8()) : std::int64_t(in.readInt32());
                        if (n < 0)
                            fail("bad block length" + at());
                        in.requireCount(n, 1);
                        QByteArray bytes = in.readBytes(qsizetype(n));
                        if (!cd.annotations.empty() && cd.annotations.back().isBlock)
                            cd.annotations.back().block.append(bytes);
                        else
                            cd.annotations.push_back(Annotation{true, bytes, nullptr});
                    } else {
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
        budget(len);
        const char e = desc->name[1];
        auto node = std::make_shared<Node>();
        node->kind = Node::Kind::Array;
        node->cls = desc;
        handles[h] = node;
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
        in.requireCount(len, 1);
        incomplete.insert(node.get());
        const std::string component = desc->name.substr(1);
        node->refs.reserve(std::size_t(len));
        for (std::int32_t i = 0; i < len; ++i) {
            NodePtr v = readContent(depth + 1);
            if (!Node::fitsSignature(v, component))
                fail("element of array " + desc->name + " has another type" + at());
            node->refs.push_back(std::move(v));
        }
        incomplete.erase(node.get());
        return node;
    }

    NodePtr readContent(int depth) { return readContentAfterCode(in.readUInt8(), depth); }

    NodePtr readContentAfterCode(std::uint8_t tc, int depth)
    {
        // Every nested value passes through here with depth raised by one, which bounds the
        // recursion of objects and arrays alike.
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
            // Refusing these keeps the result free of cycles, which shared pointers would never
            // release and a recursive walk would never leave.
            if (incomplete.count(n.get()))
                fail("cyclic reference" + at());
            // The same node is returned, not a copy, so an object referenced twice is shared in
            // the tree.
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

ObjectReader::ObjectReader(QByteArray data, ClassWhitelist allowed, Limits limits)
    : d(std::make_unique<Impl>(std::move(data), std::move(allowed), limits))
{
    // The header is checked on construction, so a reader that exists has already accepted the
    // magic number and version.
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

ObjectReader::~ObjectReader() = default;

NodePtr ObjectReader::readObject()
{
    // Handles and the element total carry over between calls, so a second object may refer to
    // parts of the first and draws on the same limit. Read errors and failed allocations leave as
    // ObjectStreamError, so callers can handle one type.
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

NodePtr readStream(const QByteArray &data, const ClassWhitelist &allowed, Limits limits)
{
    // Expects exactly one object in the data. A stream holding just a null yields a null pointer,
    // which the caller has to expect.
    ObjectReader r(data, allowed, limits);
    NodePtr n = r.readObject();
    if (!r.atEnd())
        fail("unexpected data after the object");
    return n;
}

} // namespace objstream
} // namespace pelnora
