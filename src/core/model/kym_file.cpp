// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/model/kym_file.h"

#include "core/base/little_endian.h"
#include "core/model/file_io.h"
#include "core/model/model_check.h"
#include "core/model/real6.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace kymata {

namespace {

// "File was generated from: Kymata V2.0 " + 0xA9 + " Q. Marvolet", 50 bytes.
constexpr std::array<std::uint8_t, 50> kHeader = [] {
    // Both arrays carry a terminating zero byte, which the loop bound k + 1 < sizeof leaves out:
    // 37 bytes of head, one byte 0xA9 and 12 bytes of tail make the 50 of h.
    constexpr char head[] = "File was generated from: Kymata V2.0 ";
    constexpr char tail[] = " Q. Marvolet";
    std::array<std::uint8_t, 50> h{};
    std::size_t i = 0;
    for (std::size_t k = 0; k + 1 < sizeof head; ++k)
        h[i++] = static_cast<std::uint8_t>(head[k]);
    // Set as a number so that exactly one byte is stored; in a UTF-8 source the same character
    // inside the literal would take two.
    h[i++] = 0xA9;
    for (std::size_t k = 0; k + 1 < sizeof tail; ++k)
        h[i++] = static_cast<std::uint8_t>(tail[k]);
    return h;
}();
// Text too long for h already fails to compile, since the index would run past the array in a
// constant expression. Text too short would only leave zeros at the end, so the length of the head
// is pinned here.
static_assert(sizeof("File was generated from: Kymata V2.0 ") - 1 == 37);

// Tag in front of every collection. The refusal text in ReadCollection spells the number out, so
// the two change together.
constexpr std::uint16_t kCollectionType = 300;

// Appends fields in little-endian order to a vector it does not own, which must outlive it. It
// keeps no position of its own, so WriteKym can also append to the same vector directly between
// calls.
class Writer {
public:
    explicit Writer(std::vector<std::uint8_t>& out) : out_(out) {}
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { put<2>(v); }
    // Signed values go out as the two's complement bits of the same width: -2 becomes 0xFFFE,
    // stored as FE FF.
    void i16(std::int16_t v) { u16(static_cast<std::uint16_t>(v)); }
    void i32(std::int32_t v) { put<4>(static_cast<std::uint32_t>(v)); }
    // The bits are stored as they are, so negative zero and the payload of a NaN survive a round
    // trip.
    void f64(double v) { put<8>(std::bit_cast<std::uint64_t>(v)); }
    // Six bytes cannot tell all doubles apart, so a value may read back slightly different from
    // the one given.
    void real6(double v) {
        Real6Bytes b = DoubleToReal6(v);
        out_.insert(out_.end(), b.begin(), b.end());
    }
    template <std::size_t N> void chars(const std::array<char, N>& a) {
        for (char c : a)
            u8(static_cast<std::uint8_t>(c));
    }
    void zeros(std::size_t n) { out_.insert(out_.end(), n, 0); }

private:
    template <std::size_t N> void put(std::uint64_t v) {
        std::uint8_t b[N];
        PutLittleEndian<N>(b, v);
        out_.insert(out_.end(), b, b + N);
    }

    std::vector<std::uint8_t>& out_;
};

// Reads little-endian fields; every read fails rather than run past the end.
class Reader {
public:
    explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
    // Cannot wrap below zero: each read checks the remaining length before it moves pos_, so pos_
    // never passes the end.
    std::size_t remaining() const { return bytes_.size() - pos_; }
    // As in the other reads, a failure leaves both the target and the position unchanged.
    bool u8(std::uint8_t* v) {
        if (remaining() < 1) return false;
        *v = bytes_[pos_++];
        return true;
    }
    bool u16(std::uint16_t* v) {
        if (remaining() < 2) return false;
        *v = Le16(bytes_.data() + pos_);
        pos_ += 2;
        return true;
    }
    bool i16(std::int16_t* v) {
        std::uint16_t u = 0;
        if (!u16(&u)) return false;
        *v = static_cast<std::int16_t>(u);
        return true;
    }
    bool i32(std::int32_t* v) {
        if (remaining() < 4) return false;
        *v = static_cast<std::int32_t>(Le32(bytes_.data() + pos_));
        pos_ += 4;
        return true;
    }
    bool f64(double* v) {
        if (remaining() < 8) return false;
        *v = std::bit_cast<double>(Le64(bytes_.data() + pos_));
        pos_ += 8;
        return true;
    }
    bool real6(double* v) {
        if (remaining() < 6) return false;
        Real6Bytes b{};
        std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(pos_), 6, b.begin());
        pos_ += 6;
        *v = Real6ToDouble(b);
        return true;
    }
    template <std::size_t N> bool chars(std::array<char, N>* a) {
        if (remaining() < N) return false;
        for (std::size_t i = 0; i < N; ++i)
            (*a)[i] = static_cast<char>(bytes_[pos_ + i]);
        pos_ += N;
        return true;
    }
    // Compares n with what is left instead of adding it to pos_ first, so a huge n cannot overflow
    // the sum.
    bool skip(std::size_t n) {
        if (remaining() < n) return false;
        pos_ += n;
        return true;
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t pos_ = 0;
};

// No point count is stored. ReadCurve fills the points already present in its target, so both
// sides depend on a curve having a fixed number of them.
void WriteCurve(Writer& w, const Curve& c) {
    for (const CurvePoint& p : c.points) {
        w.i16(p.x);
        w.i16(p.y);
    }
    w.i16(c.mirror);
}

// A failure may leave the curve half filled; the callers then drop the whole element or settings
// block.
bool ReadCurve(Reader& r, Curve* c) {
    for (CurvePoint& p : c->points)
        if (!r.i16(&p.x) || !r.i16(&p.y)) return false;
    return r.i16(&c->mirror);
}

// The tag comes first and is not part of the record proper: ReadCollection consumes it before
// calling ReadElement. The record here is 2 + 2 + 3 * 8 + 1 = 29 bytes. The selected flag is not
// written.
void WriteElement(Writer& w, const Mass& m) {
    w.u16(Mass::kStreamType);
    w.i16(m.x);
    w.i16(m.y);
    w.f64(m.z0);
    w.f64(m.v0);
    w.f64(m.m);
    w.u8(m.fixed);
}

void WriteElement(Writer& w, const Link& l) {
    w.u16(Link::kStreamType);
    w.i16(l.massA);
    w.i16(l.massB);
    w.f64(l.stiffness);
    w.f64(l.damping);
    w.u8(l.linkType);
    w.u8(l.reverse);
    WriteCurve(w, l.curve);
}

// The text array goes out at its full length with no length in front, so the record size is the
// same for any text.
void WriteElement(Writer& w, const TextElement& t) {
    w.u16(TextElement::kStreamType);
    w.i16(t.x);
    w.i16(t.y);
    w.chars(t.text);
}

// The operands run left to right and stop at the first failure, so their order is the file layout
// and must match WriteElement for the same type.
bool ReadElement(Reader& r, Mass* m) {
    return r.i16(&m->x) && r.i16(&m->y) && r.f64(&m->z0) && r.f64(&m->v0) && r.f64(&m->m) &&
           r.u8(&m->fixed);
}

bool ReadElement(Reader& r, Link* l) {
    return r.i16(&l->massA) && r.i16(&l->massB) && r.f64(&l->stiffness) && r.f64(&l->damping) &&
           r.u8(&l->linkType) && r.u8(&l->reverse) && ReadCurve(r, &l->curve);
}

bool ReadElement(Reader& r, TextElement* t) {
    return r.i16(&t->x) && r.i16(&t->y) && r.chars(&t->text);
}

// Stores tag, count, limit, delta, the tagged elements, then maxCount. The numbers must fit 16
// signed bits: a count of 40000 would become -25536, which ReadCollection refuses.
template <typename T> void WriteCollection(Writer& w, const ElementCollection<T>& c) {
    w.u16(kCollectionType);
    w.i16(static_cast<std::int16_t>(c.count()));
    w.i16(static_cast<std::int16_t>(c.limit()));
    w.i16(static_cast<std::int16_t>(c.delta()));
    for (const T& item : c)
        WriteElement(w, item);
    w.i16(static_cast<std::int16_t>(c.maxCount()));
}

// Adds the opening words and the full stop, so a reason is passed as a bare clause without either.
std::string DamagedText(const std::string& reason) {
    return "The model file is damaged: " + reason + ".";
}

// Returns false in every case so that a caller can set the text and leave in one statement; error
// must not be null.
bool Damaged(std::string* error, const std::string& reason) {
    *error = DamagedText(reason);
    return false;
}

// Reads one collection into a local object and hands it to *out only after the last check, so a
// refusal leaves *out as it was. On false, *error holds the complete sentence.
template <typename T>
bool ReadCollection(Reader& r, const char* name, int kindMax, ElementCollection<T>* out,
                    std::string* error) {
    const std::string n = name;
    const std::string early = "it ends early, in the " + n + " collection";
    std::uint16_t type = 0;
    std::int16_t count = 0, limit = 0, delta = 0, maxCount = 0;
    if (!r.u16(&type)) return Damaged(error, early);
    if (type != kCollectionType)
        return Damaged(error, type == 0 ? "the " + n + " collection is absent"
                                        : "the " + n + " collection has the type " +
                                              std::to_string(type) + " instead of 300");
    if (!r.i16(&count) || !r.i16(&limit) || !r.i16(&delta)) return Damaged(error, early);
    // Has to come before the count is cast to an unsigned size below, where -1 would turn into an
    // enormous number.
    if (count < 0) return Damaged(error, "the " + n + " collection has a negative count");
    if (count > kindMax)
        return Damaged(error, "the " + n + " collection holds " + std::to_string(count) +
                                  " elements, more than the " + std::to_string(kindMax) +
                                  " allowed");
    // The count is trusted only once its records can be there.
    const std::size_t minimum = static_cast<std::size_t>(count) * (2 + T::kStoredSize) + 2;
    if (r.remaining() < minimum) return Damaged(error, early);

    ElementCollection<T> collection(0, 0, kindMax);
    for (int i = 0; i < count; ++i) {
        std::uint16_t elementType = 0;
        if (!r.u16(&elementType)) return Damaged(error, early);
        if (elementType != T::kStreamType)
            return Damaged(error, elementType == 0
                                      ? "element " + std::to_string(i) + " of the " + n +
                                            " collection is absent"
                                      : "element " + std::to_string(i) + " of the " + n +
                                            " collection has the type " +
                                            std::to_string(elementType) + " instead of " +
                                            std::to_string(T::kStreamType));
        T item{};
        if (!ReadElement(r, &item)) return Damaged(error, early);
        // Selection is not part of the file, so loaded elements start out unselected.
        item.selected = 0;
        collection.insert(item);
    }
    if (!r.i16(&maxCount)) return Damaged(error, early);
    std::string reason;
    // The parameters are checked only here because maxCount is stored after the elements.
    if (!CheckCollectionParameters(name, count, limit, delta, maxCount, kindMax, &reason))
        return Damaged(error, reason);
    // Inserting grew the capacity; the file's own parameters are what re-saving writes.
    collection.setParameters(limit, delta, maxCount);
    *out = std::move(collection);
    return true;
}

// The order of these calls is the layout of the block; ReadSettings has to follow it field by
// field.
void WriteSettings(Writer& w, const SettingsBlock& s) {
    w.u8(s.snapToGrid);
    w.u8(s.showF0);
    // ReadSettings expects exactly six indices here.
    for (std::int32_t index : s.markerIndices())
        w.i32(index);
    WriteCurve(w, s.defaultCurve);
    const ConverterSettings& c = s.converterSettings;
    for (std::uint16_t v :
         {c.rate44100, c.rate22050, c.rate11025, c.rate5512, c.rate48000, c.rate24000, c.rate12000,
          c.rate6000, c.gainLeft, c.gainRight, c.spareSwitch, c.digitalInput})
        w.u16(v);
    w.i32(c.volume);
    w.i32(c.balance);
    const RenderOptions& o = s.renderOptions;
    w.chars(o.inputFile);
    w.real6(o.renderLength);
    w.u16(o.renderOnClick);
    w.u16(o.sampleRate);
    w.real6(o.zZoom);
    w.real6(o.viewRate);
    w.real6(o.viewStart);
    // Fills the block up to its stored size. The fields above must therefore add up to
    // kReservedOffset, or the block would have the wrong length.
    w.zeros(SettingsBlock::kStoredSize - SettingsBlock::kReservedOffset);
}

bool ReadSettings(Reader& r, SettingsBlock* s) {
    if (r.remaining() < static_cast<std::size_t>(SettingsBlock::kStoredSize)) return false;
    std::array<std::int32_t, 6> markers{};
    bool ok = r.u8(&s->snapToGrid) && r.u8(&s->showF0);
    // Once a read has failed, ok stays false and the later reads are skipped, so one test at the
    // end covers them all.
    for (std::int32_t& m : markers)
        ok = ok && r.i32(&m);
    s->setMarkerIndices(markers);
    ok = ok && ReadCurve(r, &s->defaultCurve);
    ConverterSettings& c = s->converterSettings;
    for (std::uint16_t* v :
         {&c.rate44100, &c.rate22050, &c.rate11025, &c.rate5512, &c.rate48000, &c.rate24000,
          &c.rate12000, &c.rate6000, &c.gainLeft, &c.gainRight, &c.spareSwitch, &c.digitalInput})
        ok = ok && r.u16(v);
    ok = ok && r.i32(&c.volume) && r.i32(&c.balance);
    RenderOptions& o = s->renderOptions;
    ok = ok && r.chars(&o.inputFile) && r.real6(&o.renderLength) && r.u16(&o.renderOnClick) &&
         r.u16(&o.sampleRate) && r.real6(&o.zZoom) && r.real6(&o.viewRate) && r.real6(&o.viewStart);
    // The reserved area is not read.
    return ok && r.skip(SettingsBlock::kStoredSize - SettingsBlock::kReservedOffset);
}

} // namespace

// Builds the whole file in memory: header length, header, masses, links, texts, settings. ReadKym
// takes them in the same order.
std::vector<std::uint8_t> WriteKym(const Model& model, const SettingsBlock& settings) {
    std::vector<std::uint8_t> out;
    // 52 is the two-byte length plus the 50 header bytes; 30 is three collections with five
    // two-byte numbers each. This only saves reallocations, as the vector still grows if needed.
    out.reserve(52 + 30 + SettingsBlock::kStoredSize +
                static_cast<std::size_t>(model.masses.count()) * (2 + Mass::kStoredSize) +
                static_cast<std::size_t>(model.links.count()) * (2 + Link::kStoredSize) +
                static_cast<std::size_t>(model.texts.count()) * (2 + TextElement::kStoredSize));
    Writer w(out);
    w.u16(static_cast<std::uint16_t>(kHeader.size()));
    out.insert(out.end(), kHeader.begin(), kHeader.end());
    WriteCollection(w, model.masses);
    WriteCollection(w, model.links);
    WriteCollection(w, model.texts);
    WriteSettings(w, settings);
    return out;
}

// A wrong header means a foreign file; a fault after a good header means a damaged one. The
// arguments are untouched on either refusal.
FileResult ReadKym(std::span<const std::uint8_t> bytes, Model& model, SettingsBlock& settings) {
    Reader r(bytes);
    std::uint16_t length = 0;
    // The remaining length must be tested before std::equal, which reads 50 bytes straight from
    // the span without the Reader's checks.
    if (!r.u16(&length) || length != kHeader.size() || r.remaining() < kHeader.size() ||
        !std::equal(kHeader.begin(), kHeader.end(), bytes.begin() + 2))
        return FileRefused(FileError::kForeign, kForeignFileMessage);
    // The result can be ignored because the test above has already made sure these bytes are
    // there.
    r.skip(kHeader.size());

    // Everything is read aside and adopted only when the whole file is sound.
    Model read;
    std::string error; // the whole text of a collection's refusal
    // Stops at the first refusal, so error keeps the text of the collection that caused it.
    if (!ReadCollection(r, "masses", kMassesKindMax, &read.masses, &error) ||
        !ReadCollection(r, "links", kLinksKindMax, &read.links, &error) ||
        !ReadCollection(r, "texts", kTextsKindMax, &read.texts, &error))
        return FileRefused(FileError::kDamaged, error);
    SettingsBlock block;
    if (!ReadSettings(r, &block))
        return FileRefused(FileError::kDamaged,
                           DamagedText("it ends early, in the settings block"));
    std::string reason;
    // Runs once both parts are read because it takes them together. Its reason is a bare clause,
    // unlike the text from ReadCollection, and so is wrapped here.
    if (!CheckModel(read, block, &reason))
        return FileRefused(FileError::kDamaged, DamagedText(reason));
    model = std::move(read);
    settings = block;
    return {};
}

FileResult LoadKymFile(const std::string& path, Model& model, SettingsBlock& settings) {
    std::vector<std::uint8_t> bytes;
    // The program has one answer for a file it cannot use as a model.
    if (!ReadWholeFile(path, &bytes, nullptr))
        return FileRefused(FileError::kForeign, kForeignFileMessage);
    return ReadKym(bytes, model, settings);
}

// The bytes are complete before ReplaceFile is called, and both the result and any error text come
// from that call.
bool SaveKymFile(const std::string& path, const Model& model, const SettingsBlock& settings,
                 std::string* error) {
    return ReplaceFile(path, WriteKym(model, settings), error);
}

} // namespace kymata
