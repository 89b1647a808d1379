#pragma once
// The dynamically typed value of the framework and the value types it holds.
//
// fw::Variant holds nil or one value of a fixed set of kinds, each with the
// framework's type code (VarType): 0 nil, 2 Int32 ("Integer"), 3 Int64,
// 4 Single, 5 Double, 6 Currency, 7 Date, 8 String, 9 object reference,
// 11 Boolean, 16 Color. It is 24 bytes; only a text longer than 22 bytes
// (shared, immutable, reference-counted) and an object reference own
// anything on the heap, so copying a number, date or colour costs nothing.
//
// Text forms (ToString / AsString) are locale-independent and round-trip
// exactly through FromString with the same type:
//   nil       ""                      (FromString(…, Nil) accepts only "")
//   Int32     decimal: "-2147483648"
//   Int64     decimal: "-9223372036854775808"
//   Single    shortest text that reads back as the same float: "0.1", "1e+38"
//   Double    shortest text that reads back as the same double:
//             "0.30000000000000004", "5e-324", "-0", "1e+300";
//             infinities "INF" and "-INF", NaN "NAN" (read back as a quiet
//             NaN; the NaN's sign and payload are not kept)
//   Currency  exactly four decimals: "12.5000", "-0.0001",
//             "-922337203685477.5808"
//   Date      "YYYY-MM-DD HH:MM:SS", followed by "." and the fewest decimal
//             digits that give back the same total seconds when the seconds
//             are not whole; years of more than four digits are written in
//             full, years before 1 as "-0001" (astronomical numbering: year 0
//             is 1 BC)
//   String    the text itself
//   Boolean   "True" / "False"
//   Color     "&h" + AARRGGBB, transparency first: "&h00FF0000" is opaque red
//   object    its ClassName(); FromString cannot make objects (nullopt)
// FromString is strict (the whole text must be of the form, no blanks) with
// these allowances: Boolean "true"/"false" in any case; integers with leading
// zeros; Single and Double any decimal or exponent form, also "inf",
// "infinity", "nan" in any case with an optional sign; Currency 0 to 4
// decimals; Date also "YYYY-MM-DD" (midnight) and "T" between date and time;
// Color also "&hRRGGBB" and "&cRRGGBB[AA]" (see Color.h).

#include <compare>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include <QDateTime>

#include "platform/core/Color.h"
#include "platform/core/Object.h"
#include "platform/core/VariantFwd.h"

namespace fw {

// An amount in ten-thousandths: a 64-bit integer scaled by 10,000.
class Currency {
public:
    static constexpr std::int64_t kScale = 10000;

    constexpr Currency() = default;
    // The amount `units` / 10,000.
    static constexpr Currency FromRaw(std::int64_t units) { return Currency(units); }
    // Whole units, saturated at the limits.
    static Currency FromInteger(std::int64_t value);
    // The nearest ten-thousandth (halves away from zero), saturated at the
    // limits; NaN gives 0.
    static Currency FromDouble(double value);

    constexpr std::int64_t Raw() const { return units_; }
    double ToDouble() const { return static_cast<double>(units_) / kScale; }
    // Whole units, truncated toward zero.
    constexpr std::int64_t ToInt64() const { return units_ / kScale; }

    std::string ToString() const;
    static std::optional<Currency> Parse(std::string_view text);

    friend constexpr auto operator<=>(Currency, Currency) = default;

private:
    constexpr explicit Currency(std::int64_t units) : units_(units) {}
    std::int64_t units_ = 0;
};

// A point in time: total seconds (a double, fractions allowed) since the
// framework's epoch 1904-01-01 00:00:00.
//
// Dates are wall-clock values without a time zone: the fields are computed
// from the seconds as if in UTC, so neither the machine's zone nor daylight
// saving changes any result. The calendar is the proleptic Gregorian one with
// astronomical years (year 0 is 1 BC, year -1 is 2 BC).
//
// Range: total seconds are kept within ±2^62 (about ±146 billion years);
// a larger magnitude is clipped to the limit, NaN becomes 0 and -0 becomes 0,
// and a time within the half second before the epoch is kept to 2^-53 s (the
// resolution of the seconds' fraction there), so every Date has well-defined
// fields and an exact text form.
class Date {
public:
    static constexpr double kMaxSeconds = 4611686018427387904.0;  // 2^62

    // The epoch, 1904-01-01 00:00:00.
    constexpr Date() = default;
    static Date FromTotalSeconds(double totalSeconds);
    // From fields; values outside their usual ranges carry over like the
    // framework's date does (month 13 is January of the next year, day 0 the
    // last day of the previous month, minute -1 the last minute before).
    Date(std::int64_t year, int month, int day, int hour = 0, int minute = 0, double second = 0.0);
    // The current local wall-clock time.
    static Date Now();

    double TotalSeconds() const { return seconds_; }

    std::int64_t Year() const;
    int Month() const;    // 1 .. 12
    int Day() const;      // 1 .. 31
    int Hour() const;     // 0 .. 23
    int Minute() const;   // 0 .. 59
    int Second() const;   // 0 .. 59, whole seconds
    double SecondFraction() const;  // [0, 1): what the seconds have beyond Second()
    int DayOfWeek() const;  // 1 Sunday .. 7 Saturday
    int DayOfYear() const;  // 1 .. 366

    // "YYYY-MM-DD" and "YYYY-MM-DD HH:MM:SS" (whole seconds).
    std::string SQLDate() const;
    std::string SQLDateTime() const;
    // SQLDateTime plus the shortest fraction that reads back exactly.
    std::string ToString() const;
    static std::optional<Date> Parse(std::string_view text);

    // A QDateTime in UTC with the same fields (milliseconds truncated);
    // invalid beyond the years ±2,000,000,000. Qt counts no year 0, so the
    // year 0 here is Qt's year -1 (both are 1 BC).
    QDateTime ToQDateTime() const;
    // The wall-clock fields of `dateTime` in its own time spec; an invalid
    // QDateTime gives the epoch.
    static Date FromQDateTime(const QDateTime& dateTime);

    friend bool operator==(Date a, Date b) { return a.seconds_ == b.seconds_; }
    friend std::partial_ordering operator<=>(Date a, Date b) { return a.seconds_ <=> b.seconds_; }

private:
    double seconds_ = 0.0;
};

// Framework type codes.
enum class VarType : std::uint8_t {
    Nil = 0,
    Int32 = 2,
    Integer = Int32,
    Int64 = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Object = 9,
    Boolean = 11,
    Color = 16,
};

// The grid XML's name of a type code: "Integer", "Int64", "Single", "Double",
// "Currency", "Date", "String", "Boolean", "Color"; "" for every other code.
std::string_view TypeName(int code);
inline std::string_view TypeName(VarType type) { return TypeName(static_cast<int>(type)); }
// The type of one of those names (exact spelling); nullopt for any other.
std::optional<VarType> TypeFromName(std::string_view name);

// The leading decimal number of `text` as a double, 0 when it does not begin
// with one. Spaces and tabs before it are skipped; then an optional sign,
// digits with an optional "." and fraction (".5" and "5." count), and an
// optional exponent ("e" or "E", optional sign, digits). Only "." is a
// decimal mark; hexadecimal forms are not read. A number too large for a
// double gives ±infinity, one too small ±0. "12.9abc" gives 12.9.
double Val(std::string_view text);

// Conversions between kinds (the As… functions). Each is total except where
// it says it throws fw::TypeMismatchException.
//
//   To Int64 — nil 0; Int32/Int64 the value; Single/Double truncated toward
//     zero, NaN 0, beyond the range the nearest limit; Currency truncated
//     toward zero; Date its total seconds truncated; String Val(text)
//     truncated; Boolean 1/0; Color its packed form as a signed 32-bit number
//     (NoColor gives -1); object throws.
//   To Int32 — the Int64 result, saturated at the Int32 limits.
//   To Double — nil 0; integers and Single converted; Currency its amount;
//     Date its total seconds; String Val(text); Boolean 1/0; Color as for
//     Int64; object throws.
//   To Single — the Double result rounded to float (beyond the float range:
//     ±infinity as IEEE rounding gives it).
//   To Boolean — nil false; numbers (Currency, Date seconds, Color packed
//     form included) true when not zero, NaN true; String true only for
//     "True" in any case; object throws.
//   To Currency — nil 0; integers saturated; Single/Double as
//     Currency::FromDouble; Date its seconds likewise; String its currency
//     text form when it is one, else Val(text) as a double; Boolean 1/0;
//     Color as for Int64; object throws.
//   To Date — Date itself; nil the epoch; numbers and Currency as total
//     seconds; String its date text form ("YYYY-MM-DD[ HH:MM:SS[.f]]"),
//     anything else throws; Boolean, Color and objects throw.
//   To Color — Color itself; String its colour text form when it is one,
//     else Val(text) truncated; every other number (nil 0, Boolean 1/0) the
//     low 32 bits of its Int64 conversion as the packed form, so -1 gives
//     NoColor; object throws.
//   To String — the text form above.
//   To object — the reference when the value is an object (AsObject<T>: cast
//     with dynamic_pointer_cast, null when the class does not match); null
//     for every other kind.
class Variant {
public:
    Variant() noexcept = default;
    Variant(std::nullptr_t) noexcept : Variant() {}

    // bool is Boolean; signed integers of up to 32 bits and unsigned ones of
    // up to 16 bits are Int32; wider ones are Int64 (an unsigned 64-bit value
    // is kept as the Int64 with the same bits). Characters are not numbers.
    template <std::integral T>
        requires(!std::is_same_v<T, char> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> &&
                 !std::is_same_v<T, char32_t> && !std::is_same_v<T, wchar_t>)
    Variant(T value) noexcept {
        if constexpr (std::is_same_v<T, bool>) {
            SetScalar(VarType::Boolean, value);
        } else if constexpr (sizeof(T) < 4 || (sizeof(T) == 4 && std::is_signed_v<T>)) {
            SetScalar(VarType::Int32, static_cast<std::int32_t>(value));
        } else {
            SetScalar(VarType::Int64, static_cast<std::int64_t>(value));
        }
    }
    Variant(float value) noexcept { SetScalar(VarType::Single, value); }
    Variant(double value) noexcept { SetScalar(VarType::Double, value); }
    Variant(Currency value) noexcept { SetScalar(VarType::Currency, value); }
    Variant(Date value) noexcept { SetScalar(VarType::Date, value); }
    Variant(Color value) noexcept { SetScalar(VarType::Color, value); }
    Variant(std::string_view text) { SetText(text); }
    Variant(const char* text) { SetText(text != nullptr ? std::string_view(text) : std::string_view()); }
    Variant(const std::string& text) { SetText(text); }
    // A null reference gives nil.
    Variant(ObjectRef object) noexcept;
    template <class T>
        requires(std::derived_from<T, Object> && !std::is_same_v<T, Object>)
    Variant(std::shared_ptr<T> object) noexcept : Variant(ObjectRef(std::move(object))) {}

    // Copies share a long text and an object; everything else is copied
    // bytewise, inline.
    Variant(const Variant& other) noexcept : rep_(other.rep_) {
        if (OwnsResource()) CopyResourceFrom(other);
    }
    // Leaves `other` nil.
    Variant(Variant&& other) noexcept : rep_(other.rep_) {
        if (rep_.type == VarType::Object) MoveObjectFrom(other);
        other.rep_.type = VarType::Nil;
        other.rep_.aux = 0;
    }
    Variant& operator=(const Variant& other) noexcept {
        if (!OwnsResource() && !other.OwnsResource()) {
            rep_ = other.rep_;
        } else if (this != &other) {
            // Copy first: `other` may live inside what this value releases.
            Variant copy(other);
            Release();
            MoveFrom(copy);
        }
        return *this;
    }
    Variant& operator=(Variant&& other) noexcept {
        if (this != &other) {
            Variant taken(std::move(other));
            Release();
            MoveFrom(taken);
        }
        return *this;
    }
    ~Variant() {
        if (OwnsResource()) ReleaseResource();
    }

    VarType Type() const noexcept { return rep_.type; }
    bool IsNil() const noexcept { return rep_.type == VarType::Nil; }
    // Int32, Int64, Single, Double or Currency.
    bool IsNumeric() const noexcept;
    // Int32 or Int64.
    bool IsInteger() const noexcept { return rep_.type == VarType::Int32 || rep_.type == VarType::Int64; }
    bool IsString() const noexcept { return rep_.type == VarType::String; }
    bool IsObject() const noexcept { return rep_.type == VarType::Object; }

    // The text form (see the top of this file).
    std::string ToString() const;
    std::string AsString() const { return ToString(); }
    // The text of a String value without a copy (valid while this Variant
    // lives unchanged); empty for every other kind.
    std::string_view TextView() const noexcept;

    std::int64_t AsInt64() const;
    std::int32_t AsInt32() const;
    double AsDouble() const;
    float AsSingle() const;
    bool AsBoolean() const;
    Color AsColor() const;
    Currency AsCurrency() const;
    Date AsDate() const;
    ObjectRef AsObjectRef() const noexcept;
    // The referenced object without touching its reference count; null when
    // the value is not an object.
    Object* RawObject() const noexcept { return rep_.type == VarType::Object ? ObjectSlot().get() : nullptr; }
    template <class T>
    std::shared_ptr<T> AsObject() const noexcept {
        return std::dynamic_pointer_cast<T>(AsObjectRef());
    }

    // Reads the text form of `type`; nullopt when `text` is not one.
    static std::optional<Variant> FromString(std::string_view text, VarType type);

    // Equality: nil equals only nil; Int32, Int64, Single, Double and
    // Currency compare by value across those kinds (an integer equals a
    // floating value only when that value is exactly the integer; a Currency
    // equals a floating value when its amount converted to double is that
    // value; NaN equals nothing; -0 equals 0); texts compare ignoring letter
    // case (Text.h); Boolean, Date and Color values only with their own kind;
    // objects by identity. Values of any other pair of kinds differ: the
    // Int32 1 and the text "1" differ, so do nil and "".
    friend bool operator==(const Variant& a, const Variant& b) noexcept;

    // Same type and same value exactly: texts byte for byte, floating values
    // bit for bit except that every NaN equals every NaN of its type.
    static bool StrictEquals(const Variant& a, const Variant& b) noexcept;

private:
    struct StringRep;
    static constexpr std::size_t kInline = 22;
    static constexpr std::uint8_t kHeapText = 0xFF;

    template <class T>
    void SetScalar(VarType type, T value) noexcept {
        static_assert(std::is_trivially_copyable_v<T> && sizeof(T) <= kInline);
        __builtin_memcpy(rep_.buf, &value, sizeof(T));
        rep_.type = type;
    }
    template <class T>
    T Scalar() const noexcept {
        T value;
        __builtin_memcpy(&value, rep_.buf, sizeof(T));
        return value;
    }
    bool OwnsResource() const noexcept {
        return rep_.type == VarType::Object || (rep_.type == VarType::String && rep_.aux == kHeapText);
    }
    void SetText(std::string_view text);
    ObjectRef& ObjectSlot() noexcept;
    const ObjectRef& ObjectSlot() const noexcept;
    StringRep* HeapText() const noexcept;
    // After the bytes of `other` were copied: copies its object reference,
    // or adds a reference to its long text.
    void CopyResourceFrom(const Variant& other) noexcept;
    // After the bytes of `other` were copied: moves its object reference.
    void MoveObjectFrom(Variant& other) noexcept;
    void ReleaseResource() noexcept;
    void Release() noexcept {
        if (OwnsResource()) ReleaseResource();
        rep_.type = VarType::Nil;
        rep_.aux = 0;
    }
    // Takes over `other`'s value (this holds nothing) and leaves it nil.
    void MoveFrom(Variant& other) noexcept {
        rep_ = other.rep_;
        if (rep_.type == VarType::Object) MoveObjectFrom(other);
        other.rep_.type = VarType::Nil;
        other.rep_.aux = 0;
    }

    // The bytes of the value: a scalar, an inline text, a StringRep pointer
    // or an ObjectRef constructed in `buf`.
    struct Rep {
        alignas(8) unsigned char buf[kInline] = {};
        std::uint8_t aux = 0;  // String: the inline length, or kHeapText
        VarType type = VarType::Nil;
    };
    Rep rep_;
};

static_assert(sizeof(Variant) == 24);

}  // namespace fw
