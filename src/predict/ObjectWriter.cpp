// Writing of node trees as object streams (see ObjectStream.h).

#include "predict/ObjectStream.h"

#include "predict/ObjectStreamChecks.h"

#include <unordered_map>

namespace pelnora {
namespace objstream {

using namespace detail;

namespace {

// Each UTF-16 unit is encoded on its own, so a character outside the basic plane becomes two
// three-byte surrogate sequences, six bytes instead of the four of standard UTF-8. U+0000 fails
// the first test and falls into the two-byte branch as C0 80, which keeps zero bytes out of the
// result.
QByteArray encodeModifiedUtf8(const QString &s)
{
    QByteArray out;
    out.reserve(s.size());
    for (const QChar qc : s) {
        const char16_t c = qc.unicode();
        if (c >= 0x0001 && c <= 0x007F) {
            out.append(char(c));
        } else if (c <= 0x07FF) {
            // For U+00E9, the upper bits give 3 and so the byte C3, the lower six give 29 and so
            // A9.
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

} // namespace

struct ObjectWriter::Impl {
    DataWriter out;
    std::int32_t next = 0;
    std::unordered_map<std::string, std::int32_t> classHandles;
    std::unordered_map<std::string, std::int32_t> typeStrings;
    // Written nodes by identity. The map holds each node, so a node freed by
    // the caller between two writeObject calls cannot leave its address to a
    // later node, which would then be written as a reference to the first.
    std::unordered_map<NodePtr, std::int32_t> nodeHandles;

    std::int32_t assign() { return BASE_WIRE_HANDLE + next++; }

    void writeU8(std::uint8_t v) { out.writeInt8(std::int8_t(v)); }

    void writeUtf(const std::string &s)
    {
        const QByteArray b = encodeModifiedUtf8(QString::fromStdString(s));
        // The limit counts encoded bytes, not characters, because the length prefix has 16 bits
        // and names have no long form.
        if (b.size() > 0xFFFF)
            fail("name too long");
        out.writeInt16(std::int16_t(std::uint16_t(b.size())));
        out.writeBytes(b);
    }

    void writeStringData(const QString &s)
    {
        const QByteArray b = encodeModifiedUtf8(s);
        // 30000 characters of three bytes each make 90000 bytes and take the 64-bit length.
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
        desc->checkFieldOrder();
        writeU8(TC_CLASSDESC);
        classHandles[desc->name] = assign();
        writeUtf(desc->name);
        out.writeInt64(desc->serialVersionUID);
        writeU8(desc->flags);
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
        // 1100 bytes become a long record of 1024 and a short one of 76; an empty block writes
        // nothing.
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

    void writeNode(const NodePtr &n, int depth)
    {
        if (!n) {
            writeU8(TC_NULL);
            return;
        }
        if (depth > 256)
            fail("tree nested too deeply");
        const auto it = nodeHandles.find(n);
        if (it != nodeHandles.end()) {
            writeU8(TC_REFERENCE);
            out.writeInt32(it->second);
            return;
        }
        switch (n->kind) {
        case Node::Kind::String:
            nodeHandles[n] = assign();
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
        nodeHandles[n] = assign();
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
                if (!Node::fitsSignature(x, component))
                    fail("element does not fit array class " + n->cls->name);
                writeNode(x, depth + 1);
            }
        }
    }

    void writeObjectNode(const NodePtr &n, int depth)
    {
        const std::vector<ClassDescPtr> chain = ClassDesc::chainOf(n->cls);
        if (chain.size() != n->classData.size())
            fail("object data does not match class " + n->className());
        writeU8(TC_OBJECT);
        writeClassDesc(n->cls, 0);
        nodeHandles[n] = assign();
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
                    if (v.type != 'L' || !Node::fitsSignature(v.ref, f.signature))
                        fail("field " + f.name + " holds a value of another type");
                    writeNode(v.ref, depth + 1);
                }
            }
            if (c.flags & SC_WRITE_METHOD) {
                for (const Annotation &a : cd.annotations) {
                    if (a.isBlock)
                        writeBlock(a.block);
                    else
                        writeNode(a.object, depth + 1);
                }
                writeU8(TC_ENDBLOCKDATA);
            } else if (!cd.annotations.empty()) {
                fail("class " + c.name + " writes no own data");
            }
        }
    }
};

ObjectWriter::ObjectWriter() : d(std::make_unique<Impl>())
{
    // The header is written once here, so all objects of this writer share one stream.
    d->out.writeInt16(std::int16_t(STREAM_MAGIC));
    d->out.writeInt16(STREAM_VERSION);
}

ObjectWriter::~ObjectWriter() = default;

// A throw leaves the bytes and handles written so far in place, so the writer's data is incomplete
// afterwards.
void ObjectWriter::writeObject(const NodePtr &n) { d->writeNode(n, 0); }

QByteArray ObjectWriter::data() const { return d->out.data(); }

QByteArray writeStream(const NodePtr &root)
{
    ObjectWriter w;
    w.writeObject(root);
    return w.data();
}

} // namespace objstream
} // namespace pelnora
