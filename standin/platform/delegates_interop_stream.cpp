// Delegates of "Zorvik.WrpGen.Interop.SiApiStream" over an in-memory byte stream: Object::bytes is
// the content, Object::value the position and Object::hash the switches (kStream*). A stream that
// was closed or disposed throws ObjectDisposedException; a disabled capability NotSupportedException.
// Lengths and positions stop at int.MaxValue with the exceptions of .NET's MemoryStream.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "standin/platform/interop_standin.h"
#include "standin/platform/standin_control.h"

namespace {

using namespace standin;
using namespace standin::interop;
using zorvik::VariantArg;

constexpr char kStream[] = "Zorvik.WrpGen.Interop.SiApiStream";
constexpr char kSupport[] = "Zorvik.StandIn.InteropSupport";
constexpr char kNetStream[] = "System.IO.Stream";

// Held as int64_t so that positions, offsets and sums are compared with it in 64 bits.
constexpr int64_t kMaxLength = INT32_MAX;
constexpr char kStreamLength[] = "Stream length must be non-negative and less than 2^31 - 1 - origin.";

// Two sources count as closed: the kStreamClosed bit that close() sets in the object, and the
// dispose mark, which is looked up by handle. That is why both h and the object are needed.
bool is_closed(void* h, const Object& s) { return (s.hash & kStreamClosed) || standin_is_disposed(h); }

// The stream behind h, or null with the .NET exception reported when it is closed or lacks `need`.
Object* open_stream(void* h, int32_t need = 0) {
  Object* s = require(h);
  if (!s) return nullptr;
  // The closed test comes first, so a closed stream that also lacks the capability reports
  // ObjectDisposedException.
  if (is_closed(h, *s)) {
    raise_clr("System.ObjectDisposedException", "Cannot access a closed Stream.");
    return nullptr;
  }
  if (s->hash & need) {
    // Pass one flag at a time: a combination of flags would be reported as "seeking". With the
    // default need of 0 only the closed test applies.
    const char* what = need == kStreamNoRead ? "reading" : need == kStreamNoWrite ? "writing" : "seeking";
    raise_clr("System.NotSupportedException", std::string("Stream does not support ") + what + ".");
    return nullptr;
  }
  return s;
}

// Reports no exception for a closed stream, it just answers false. The flags say what a stream
// lacks, so a set bit means the capability is absent.
bool can(void* h, const char* member, int32_t flag) {
  STANDIN_ENTER(kStream, member, false);
  Object* s = require(h);
  return s && !is_closed(h, *s) && !(s->hash & flag);
}

bool can_read(void* h) { return can(h, "CanRead", kStreamNoRead); }
bool can_seek(void* h) { return can(h, "CanSeek", kStreamNoSeek); }
bool can_write(void* h) { return can(h, "CanWrite", kStreamNoWrite); }

int64_t length(void* h) {
  STANDIN_ENTER(kStream, "Length", -1);
  Object* s = open_stream(h, kStreamNoSeek);
  return s ? static_cast<int64_t>(s->bytes.size()) : -1;
}

int64_t position(void* h) {
  STANDIN_ENTER(kStream, "Position", -1);
  Object* s = open_stream(h, kStreamNoSeek);
  return s ? s->value : -1;
}

void close(void* h) {
  STANDIN_ENTER(kStream, "Close");
  Object* s = require(h);
  // Goes past open_stream(), so closing a closed stream raises nothing. Content and position stay
  // in the object, and support_stream_bytes() can still read them.
  if (s) s->hash |= kStreamClosed;
}

void flush(void* h) {
  STANDIN_ENTER(kStream, "Flush");
  // Called only for the exception it reports on a closed stream; there is nothing to write out.
  open_stream(h);
}

int32_t read(void* h, uint8_t* buffer, int32_t count) {
  STANDIN_ENTER(kStream, "Read", 0);
  log_args("Read(" + std::to_string(count) + ")");
  Object* s = open_stream(h, kStreamNoRead);
  if (!s) return 0;
  if (count < 0) {
    raise_clr("System.ArgumentOutOfRangeException", "Non-negative number required.");
    return 0;
  }
  const int64_t size = static_cast<int64_t>(s->bytes.size());
  // A seek may leave the position past the end, which makes the remainder negative; the outer max
  // turns that into 0. With 10 bytes and count 5, position 8 gives 2 and position 15 gives 0. The
  // result never exceeds count, so the cast back to int32_t loses nothing.
  const int64_t n = std::max<int64_t>(0, std::min<int64_t>(count, size - s->value));
  if (n > 0) std::memcpy(buffer, s->bytes.data() + s->value, static_cast<size_t>(n));
  s->value += n;
  return static_cast<int32_t>(n);
}

int64_t seek(void* h, int64_t offset, int32_t origin) {
  STANDIN_ENTER(kStream, "Seek", -1);
  // Logged before the checks, so a call refused below still leaves its arguments in the log.
  log_args("Seek(" + std::to_string(offset) + "," + std::to_string(origin) + ")");
  Object* s = open_stream(h, kStreamNoSeek);
  if (!s) return -1;
  if (origin < 0 || origin > 2) {
    raise_clr("System.ArgumentException", "Invalid seek origin.");
    return -1;
  }
  // Origin 0 counts from the start, 1 from the current position and 2 from the end.
  const int64_t base = origin == 0 ? 0 : origin == 1 ? s->value : static_cast<int64_t>(s->bytes.size());
  // base is at most kMaxLength, so neither the test nor the sum below can overflow
  if (offset > kMaxLength - base) {
    raise_clr("System.ArgumentOutOfRangeException", kStreamLength);
    return -1;
  }
  // Only a target before the start is refused. With 10 bytes and origin 2, offset -3 moves to 7,
  // -11 raises, and 5 moves to 15, past the end, without growing the content.
  if (base + offset < 0) {
    raise_clr("System.IO.IOException", "An attempt was made to move the position before the beginning of the stream.");
    return -1;
  }
  s->value = base + offset;
  return s->value;
}

int64_t set_length(void* h, int32_t at_position, int64_t size) {
  STANDIN_ENTER(kStream, "SetLength", -1);
  log_args("SetLength(" + std::to_string(at_position) + "," + std::to_string(size) + ")");
  Object* s = open_stream(h, kStreamNoSeek);
  // Needs both seeking and writing. They are tested in two calls because open_stream() names a
  // single missing capability; seeking is reported first.
  if (!s || !open_stream(h, kStreamNoWrite)) return -1;
  // With at_position set, the size passed in is ignored. The position may lie past the end, so
  // this form can grow the stream as well as cut it.
  if (at_position) size = s->value;
  if (size < 0 || size > kMaxLength) {
    raise_clr("System.ArgumentOutOfRangeException", kStreamLength);
    return -1;
  }
  s->bytes.resize(static_cast<size_t>(size));
  // A position beyond the new end is pulled back to it: cutting 10 bytes to 4 with the position at
  // 8 leaves it at 4. Growing leaves the position alone and adds zero bytes.
  if (s->value > size) s->value = size;
  return size;
}

void write(void* h, const uint8_t* data, int32_t count) {
  STANDIN_ENTER(kStream, "Write");
  log_args("Write(" + std::to_string(count) + ")");
  Object* s = open_stream(h, kStreamNoWrite);
  // A negative count must not get past this point, as the casts to size_t below would turn it into
  // a huge length.
  if (!s || count <= 0) return;
  // Checked before anything is changed, so a refused write leaves no partial data. At position
  // 2147483640 there is room for 7 bytes; a count of 8 raises.
  if (count > kMaxLength - s->value) {
    raise_clr("System.IO.IOException", "Stream was too long.");
    return;
  }
  const size_t end = static_cast<size_t>(s->value) + static_cast<size_t>(count);
  // Grows only, so overwriting the middle keeps the tail. A gap left by seeking past the end is
  // filled with zeros: 4 bytes, position 6 and count 2 give 8 bytes with 4 and 5 zero.
  if (s->bytes.size() < end) s->bytes.resize(end);
  std::memcpy(s->bytes.data() + s->value, data, static_cast<size_t>(count));
  s->value = static_cast<int64_t>(end);
}

bool is_assignable(void* h) {
  STANDIN_ENTER(kStream, "btp_IsAssignable", false);
  if (!h) return false;
  Object* o = require(h);
  return o && standin::is_assignable(*o, kNetStream);
}

int32_t type_of(void** out) {
  STANDIN_ENTER(kStream, "btp_TypeOf", 0);
  Object t;
  t.type_name = "System.Type";
  t.assignable = {"System.Reflection.MemberInfo"};
  // A type object carries the full name of the type it stands for in its text; ObjectHost's
  // IsTypeOf reads it from there.
  t.text = kNetStream;
  *out = new_handle(std::move(t));
  return 1;
}

// Shared body of both casts: 1 means *out is set, -1 a failure. On a type mismatch btp_CastAs
// answers 0 without an exception, while btp_CastTo raises InvalidCastException.
template <bool As>
int32_t cast(const VariantArg* v, void** out) {
  STANDIN_ENTER(kStream, As ? "btp_CastAs" : "btp_CastTo", -1);
  // Null casts successfully to null, as in C#, so callers must expect a null *out along with the
  // result 1.
  if (!v || !v->value) {
    *out = nullptr;
    return 1;
  }
  Object* o = require(v->value);
  if (!o) return -1;
  if (standin::is_assignable(*o, kNetStream)) {
    *out = clone_handle(*o);
    return 1;
  }
  if (As) return 0;
  raise_clr("System.InvalidCastException",
            "Unable to cast object of type '" + o->type_name + "' to type 'System.IO.Stream'.");
  return -1;
}

// Takes a bare handle instead of a record, and reports every failure as 0, where the casts above
// use -1.
int32_t reinterpret_obj(void* obj, void** out) {
  STANDIN_ENTER(kStream, "btp_ReInterpretObj", 0);
  if (!obj) {
    *out = nullptr;
    return 1;
  }
  Object* o = require(obj);
  if (!o) return 0;
  if (!standin::is_assignable(*o, kNetStream)) {
    raise_clr("System.InvalidCastException",
              "Unable to cast object of type '" + o->type_name + "' to type 'System.IO.Stream'.");
    return 0;
  }
  *out = clone_handle(*o);
  return 1;
}

// ---- support ----

void* support_new_stream(const uint8_t* data, int32_t count, int32_t flags) {
  STANDIN_ENTER(kSupport, "NewStream", nullptr);
  Object s;
  s.type_name = "System.IO.MemoryStream";
  s.assignable = {"System.IO.Stream", "System.IDisposable", "System.MarshalByRefObject"};
  // With a count of 0 or less data is not touched, so it may be null, and the stream starts empty.
  if (count > 0) s.bytes.assign(data, data + count);
  s.hash = flags;
  return new_handle(std::move(s));
}

void support_set_stream_flags(void* h, int32_t flags) {
  STANDIN_ENTER(kSupport, "SetStreamFlags");
  Object* s = require(h);
  // The closed bit survives, so new switches cannot reopen a stream; the other bits are replaced
  // as a whole.
  if (s) s->hash = (s->hash & kStreamClosed) | flags;
}

// The content and position of a stream: a bytearray, the position through *position.
void* support_stream_bytes(void* h, int64_t* position) {
  STANDIN_ENTER(kSupport, "StreamBytes", nullptr);
  Object* s = require(h);
  if (!s) return nullptr;
  *position = s->value;
  // No closed test here, so the content can be inspected after Close. The size fits int32_t
  // because creation, Write and SetLength all keep it within int.MaxValue.
  return callbacks().bytes_builder(s->bytes.data(), static_cast<int32_t>(s->bytes.size()));
}

// Each use defines a static object, constructed during static initialization; __COUNTER__ keeps
// their names distinct.
#define STREAM_DELEGATE(member, fn) \
  static ::standin::Registrar STANDIN_CAT(stream_reg_, __COUNTER__)(kStream, member, ::standin::guarded<fn>())

STREAM_DELEGATE("CanRead", &can_read);
STREAM_DELEGATE("CanSeek", &can_seek);
STREAM_DELEGATE("CanWrite", &can_write);
STREAM_DELEGATE("Length", &length);
STREAM_DELEGATE("Position", &position);
STREAM_DELEGATE("Close", &close);
STREAM_DELEGATE("Flush", &flush);
STREAM_DELEGATE("Read", &read);
STREAM_DELEGATE("Seek", &seek);
STREAM_DELEGATE("SetLength", &set_length);
STREAM_DELEGATE("Write", &write);
STREAM_DELEGATE("btp_IsAssignable", &is_assignable);
STREAM_DELEGATE("btp_TypeOf", &type_of);
STREAM_DELEGATE("btp_CastTo", &cast<false>);
STREAM_DELEGATE("btp_ReInterpretObj", &reinterpret_obj);
STREAM_DELEGATE("btp_CastAs", &cast<true>);

STANDIN_DELEGATE(kSupport, "NewStream", &support_new_stream);
STANDIN_DELEGATE(kSupport, "SetStreamFlags", &support_set_stream_flags);
STANDIN_DELEGATE(kSupport, "StreamBytes", &support_stream_bytes);

}  // namespace
