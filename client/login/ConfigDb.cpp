/*
 * Turns the plain bytes of the configuration into a ConfigDbContents and back, and gets and sets
 * the text in an option block's szPass. ParsePlain passes one LeReader through the helpers, so
 * each part starts where the previous one ended; SerializePlain appends the parts to one LeWriter.
 * The layout has no tags or offsets, so both sides must keep the same order and widths: option
 * block, two name lists, then the single values and text fields. A part that is too short ends the
 * parse with false.
 */
#include "login/ConfigDb.h"

#include <algorithm>
#include <utility>

namespace {

constexpr size_t kPassUnits = sizeof(OptionBlock::szPass) / sizeof(char16_t);
constexpr size_t kPaddingBytes = sizeof(OptionBlock::padding);

// Little-endian reads that never leave the buffer: a read that would end past
// it takes nothing and answers false.
class LeReader {
public:
    // Null data counts as zero bytes, so a read that needs a byte answers false and the pointer is
    // never followed.
    LeReader(const uint8_t* data, size_t size) : m_data(data), m_size(data != nullptr ? size : 0) {}

    // m_pos moves only after a length check and so never passes m_size; the unsigned difference
    // cannot wrap.
    size_t Remaining() const { return m_size - m_pos; }

    bool U8(uint8_t& v) {
        if (Remaining() < 1)
            return false;
        v = m_data[m_pos++];
        return true;
    }

    bool I32(int32_t& v) {
        if (Remaining() < 4)
            return false;
        const uint8_t* p = m_data + m_pos;
        // The bytes are widened to unsigned before shifting, so a high top byte does not shift
        // into a sign bit. Bytes 00 04 00 00 give 1024 whatever the host's byte order.
        v = static_cast<int32_t>(uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 |
                                 uint32_t{p[3]} << 24);
        m_pos += 4;
        return true;
    }

    bool Units(char16_t* out, size_t count) {
        // Dividing what remains, rather than doubling count, keeps a huge count from overflowing.
        // With 5 bytes left, 2 units fit and 3 are refused without moving the position.
        if (Remaining() / 2 < count)
            return false;
        for (size_t k = 0; k < count; ++k, m_pos += 2)
            out[k] = static_cast<char16_t>(m_data[m_pos] | m_data[m_pos + 1] << 8);
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

class LeWriter {
public:
    explicit LeWriter(size_t capacity) { m_bytes.reserve(capacity); }

    void U8(uint8_t v) { m_bytes.push_back(v); }
    void I32(int32_t v) {
        auto u = static_cast<uint32_t>(v);
        for (int shift = 0; shift < 32; shift += 8)
            m_bytes.push_back(static_cast<uint8_t>(u >> shift));
    }
    void Units(const char16_t* units, size_t count) {
        for (size_t k = 0; k < count; ++k) {
            m_bytes.push_back(static_cast<uint8_t>(units[k]));
            m_bytes.push_back(static_cast<uint8_t>(units[k] >> 8));
        }
    }

    // Moves the buffer out, so this is the last call on a writer.
    std::vector<uint8_t> Take() { return std::move(m_bytes); }

private:
    std::vector<uint8_t> m_bytes;
};

// The text of a fixed field: up to its first zero, at most the whole field.
std::u16string FieldText(const char16_t* units, size_t count) {
    // Without a zero in the field, find returns the end and all count units are taken.
    return std::u16string(units, std::find(units, units + count, u'\0'));
}

// The block is packed, so its fields are filled from locals rather than
// through references into it.
bool ReadOptionBlock(LeReader& in, OptionBlock& block) {
    // This one check stands for the whole block, which is why the answers of the reads below are
    // ignored.
    if (in.Remaining() < ConfigDb::kOptionBlockBytes)
        return false;
    int32_t width = 0, height = 0, escape = 0, wage = 0;
    uint8_t flags[8] = {};
    char16_t pass[kPassUnits] = {};
    uint8_t padding[kPaddingBytes] = {};
    in.I32(width);
    in.I32(height);
    for (uint8_t& flag : flags)
        in.U8(flag);
    in.I32(escape);
    in.I32(wage);
    // Starts 24 bytes into the block: two sizes (8), eight flags (8), then two more integers (8).
    in.Units(pass, std::size(pass));
    for (uint8_t& pad : padding)
        in.U8(pad);

    // A window of no size cannot be shown: the defaults stand in.
    block.nWidth = width < 1 ? 1024 : width;
    // Width and height are replaced independently: 0 by 600 becomes 1024 by 600.
    block.nHeight = height < 1 ? 724 : height;
    block.bBkSound = flags[0];
    block.bGBkSound = flags[1];
    block.bGameSound = flags[2];
    block.bAni = flags[3];
    block.bOne = flags[4];
    block.bTwo = flags[5];
    block.bTwoUp = flags[6];
    block.bNo = flags[7];
    block.nEscape = escape;
    block.nWage = wage;
    // Ends the text even when the stored field is full; its last unit is lost then.
    pass[std::size(pass) - 1] = u'\0';
    for (size_t k = 0; k < std::size(pass); ++k)
        block.szPass[k] = pass[k];
    for (size_t k = 0; k < std::size(padding); ++k)
        block.padding[k] = padding[k];
    return true;
}

void WriteOptionBlock(LeWriter& out, const OptionBlock& block) {
    out.I32(block.nWidth);
    out.I32(block.nHeight);
    // The list holds copies, so no reference to a packed field is formed. Its order must match
    // flags[0] to flags[7] in ReadOptionBlock.
    for (uint8_t flag : {block.bBkSound, block.bGBkSound, block.bGameSound, block.bAni, block.bOne,
                         block.bTwo, block.bTwoUp, block.bNo})
        out.U8(flag);
    out.I32(block.nEscape);
    out.I32(block.nWage);
    char16_t pass[kPassUnits];
    for (size_t k = 0; k < std::size(pass); ++k)
        pass[k] = block.szPass[k];
    out.Units(pass, std::size(pass));
    for (size_t k = 0; k < kPaddingBytes; ++k)
        out.U8(block.padding[k]);
}

// A count and its names. The count is checked against what the bytes can still
// hold before anything is taken, so a forged count costs nothing.
bool ReadHistory(LeReader& in, std::vector<std::u16string>& history) {
    int32_t count = 0;
    if (!in.I32(count))
        return false;
    if (count < 0 || static_cast<size_t>(count) > in.Remaining() / ConfigDb::kNameBytes)
        return false;
    // Names gather here first, so a false answer leaves the caller's list as it was.
    std::vector<std::u16string> names;
    for (int32_t k = 0; k < count; ++k) {
        char16_t units[ConfigDb::kNameUnits];
        if (!in.Units(units, ConfigDb::kNameUnits))
            return false;
        std::u16string name = FieldText(units, ConfigDb::kNameUnits);
        // A name that is too short is dropped, but its whole field has been consumed, so the next
        // name still starts in the right place. The list can therefore end up shorter than the
        // stored count.
        if (name.size() >= ConfigDb::kShortestKeptName)
            names.push_back(std::move(name));
    }
    history = std::move(names);
    return true;
}

void WriteHistory(LeWriter& out, const std::vector<std::u16string>& history) {
    out.I32(static_cast<int32_t>(history.size()));
    for (const std::u16string& name : history) {
        // Zero-filled, and at most kNameUnits - 1 units are copied in, so a longer name is cut and
        // the field still ends in a zero.
        char16_t units[ConfigDb::kNameUnits] = {};
        std::copy_n(name.begin(), std::min(name.size(), ConfigDb::kNameUnits - 1), units);
        out.Units(units, ConfigDb::kNameUnits);
    }
}

// A fixed text field; its last unit is forced to zero, so whoever reads the
// field as zero-terminated text stays inside it.
template <size_t N> bool ReadTextField(LeReader& in, char16_t (&field)[N]) {
    // Read into a local first, so a field cut short by the end of the data leaves the caller's
    // array unchanged.
    char16_t units[N];
    if (!in.Units(units, N))
        return false;
    units[N - 1] = u'\0';
    std::copy_n(units, N, field);
    return true;
}

} // namespace

namespace ConfigDb {

// Stores each part as soon as it is read, so after false the contents may be partly new; use them
// only after true. Bytes beyond the last value are not looked at.
bool ParsePlain(const uint8_t* data, size_t size, ConfigDbContents& contents) {
    LeReader in(data, size);
    int32_t value = 0;
    if (!ReadOptionBlock(in, contents.options))
        return false;
    if (!ReadHistory(in, contents.history) || !ReadHistory(in, contents.secondHistory))
        return false;
    if (!in.I32(value))
        return false;
    contents.savePassword = value;
    if (!in.I32(value))
        return false;
    contents.autoLogin = value;
    if (!in.I32(value))
        return false;
    // Stored as four bytes but kept as the low one: 257 becomes 1. lineIndex below is cut the same
    // way.
    contents.accountKind = static_cast<uint8_t>(value);
    if (!ReadTextField(in, contents.account) || !ReadTextField(in, contents.passwordDigest) ||
        !ReadTextField(in, contents.lineName))
        return false;
    if (!in.I32(value))
        return false;
    contents.lineIndex = static_cast<uint8_t>(value);
    return true;
}

std::vector<uint8_t> SerializePlain(const ConfigDbContents& contents) {
    // The size only reserves memory up front; what is written decides the length of the result.
    LeWriter out(PlainSize(contents.history.size(), contents.secondHistory.size()));
    WriteOptionBlock(out, contents.options);
    WriteHistory(out, contents.history);
    WriteHistory(out, contents.secondHistory);
    out.I32(contents.savePassword);
    out.I32(contents.autoLogin);
    out.I32(contents.accountKind);
    out.Units(contents.account, std::size(contents.account));
    out.Units(contents.passwordDigest, std::size(contents.passwordDigest));
    out.Units(contents.lineName, std::size(contents.lineName));
    out.I32(contents.lineIndex);
    return out.Take();
}

} // namespace ConfigDb

// The block is packed: its text field is reached unit by unit.
void SetOptionPass(OptionBlock& block, std::u16string_view text) {
    // Without a zero, find answers npos and the minimum picks the field's limit, leaving room for
    // the terminator.
    text = text.substr(0, std::min(text.find(u'\0'), kPassUnits - 1));
    // Runs over the whole field, so the tail of a longer earlier text is overwritten with zeros.
    for (size_t k = 0; k < kPassUnits; ++k)
        block.szPass[k] = k < text.size() ? text[k] : u'\0';
}

std::u16string GetOptionPass(const OptionBlock& block) {
    char16_t units[kPassUnits];
    for (size_t k = 0; k < std::size(units); ++k)
        units[k] = block.szPass[k];
    return FieldText(units, std::size(units));
}
