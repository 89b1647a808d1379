// Reads and writes property lists with the application's code, for the
// interchange check with Python's plistlib (plistlib_check.py):
//   plist_tool dump FILE         prints what the reader reads, as JSON
//   plist_tool rewrite IN OUT    reads IN and writes it to OUT
//   plist_tool sample OUT        writes a document of values made here
// Exit status 1 with the reason on standard error when a file is refused.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include "platform/core/Dictionary.h"
#include "platform/core/Errors.h"
#include "platform/core/PropertyList.h"

namespace {

using fw::Variant;

std::string Hex(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string out;
    for (const char c : bytes) {
        out.push_back(kDigits[static_cast<unsigned char>(c) >> 4]);
        out.push_back(kDigits[static_cast<unsigned char>(c) & 0xF]);
    }
    return out;
}

std::string Tagged(std::string_view tag, std::string_view quotedValue) {
    return "{\"" + std::string(tag) + "\": " + std::string(quotedValue) + "}";
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The JSON form the check compares: {"kind": value}, texts and bytes in hex.
std::string Json(const Variant& value) {
    switch (value.Type()) {
        case fw::VarType::String:
            return Tagged("string", Quoted(Hex(value.TextView())));
        case fw::VarType::Int32:
        case fw::VarType::Int64:
            return Tagged("int", Quoted(std::to_string(value.AsInt64())));
        case fw::VarType::Double: {
            const double real = value.AsDouble();
            char text[40];
            if (std::isnan(real)) return Tagged("real", Quoted("nan"));
            if (std::isinf(real)) return Tagged("real", Quoted(real < 0 ? "-inf" : "inf"));
            std::snprintf(text, sizeof text, "%.17g", real);
            return Tagged("real", Quoted(text));
        }
        case fw::VarType::Boolean:
            return Tagged("bool", value.AsBoolean() ? "true" : "false");
        case fw::VarType::Date: {
            std::string text = value.AsDate().SQLDateTime();
            text[text.find(' ')] = 'T';
            return Tagged("date", Quoted(text));
        }
        default:
            break;
    }
    if (const auto number = fw::PropertyListNumberText(value)) return Tagged("int", Quoted(*number));
    if (const auto data = value.AsObject<fw::PropertyListData>()) return Tagged("data", Quoted(Hex(data->Bytes)));
    if (const auto array = value.AsObject<fw::PropertyListArray>()) {
        std::string items;
        for (const Variant& item : array->Values) items += (items.empty() ? "" : ", ") + Json(item);
        return Tagged("array", "[" + items + "]");
    }
    if (const auto dictionary = value.AsObject<fw::Dictionary>()) {
        std::string entries;
        for (const auto& entry : *dictionary) {
            entries += (entries.empty() ? "[" : ", [") + Quoted(Hex(entry.key.TextView())) + ", " + Json(entry.value) + "]";
        }
        return Tagged("dict", "[" + entries + "]");
    }
    throw fw::TypeMismatchException("a " + value.ToString() + " in a property list");
}

Variant Sample() {
    auto root = std::make_shared<fw::Dictionary>();
    const auto array = [](std::vector<Variant> values) {
        return Variant(std::make_shared<fw::PropertyListArray>(std::move(values)));
    };
    root->Set("ints", array({Variant(std::int64_t{0}), Variant(std::int64_t{-1}),
                             Variant(std::numeric_limits<std::int64_t>::min()),
                             Variant(std::numeric_limits<std::int64_t>::max()),
                             Variant(std::make_shared<fw::PropertyListUnsigned>(std::uint64_t{1} << 63)),
                             Variant(std::make_shared<fw::PropertyListUnsigned>(~std::uint64_t{0}))}));
    root->Set("reals", array({Variant(0.1), Variant(1e300), Variant(-0.0), Variant(5e-324), Variant(-2.5),
                              Variant(std::numeric_limits<double>::infinity()),
                              Variant(-std::numeric_limits<double>::infinity()),
                              Variant(std::numeric_limits<double>::quiet_NaN())}));
    root->Set("dates", array({Variant(fw::Date(2024, 2, 29, 13, 5, 9)), Variant(fw::Date(1, 1, 1)),
                              Variant(fw::Date(9999, 12, 31, 23, 59, 59)), Variant(fw::Date(12000, 6, 1)),
                              Variant(fw::Date(-5, 1, 1)), Variant(fw::Date(2020, 1, 1, 0, 0, 0.75))}));
    root->Set("data", array({Variant(std::make_shared<fw::PropertyListData>()),
                             Variant(std::make_shared<fw::PropertyListData>(std::string("\0\x01\xFF", 3)))}));
    auto inner = std::make_shared<fw::Dictionary>();
    inner->Set("empty dict", Variant(std::make_shared<fw::Dictionary>()));
    inner->Set("empty array", array({}));
    inner->Set("deeper", array({array({Variant(std::int64_t{1}), array({})})}));
    root->Set("nested", Variant(inner));
    root->Set("texts", array({Variant("Gr\xC3\xBC\xC3\x9F" "e"), Variant("\xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\x99\x82"),
                              Variant("\xF4\x8F\xB9\x81"), Variant("\xEE\x80\x80 \xF3\xB0\x80\x80"),
                              Variant("a\rb\r\nc\td"), Variant("<&>'\""), Variant(""), Variant("   ")}));
    root->Set("\xE6\x9D\xB1 key \xF4\x8F\xB9\x81", Variant(true));
    root->Set("no", Variant(false));
    return Variant(root);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    try {
        if (mode == "dump" && argc == 3) {
            std::cout << Json(fw::ParsePropertyList(fw::ReadWholeFile(argv[2]))) << "\n";
            return 0;
        }
        if (mode == "rewrite" && argc == 4) {
            fw::WriteFileAtomically(argv[3], fw::WritePropertyList(fw::ParsePropertyList(fw::ReadWholeFile(argv[2]))));
            return 0;
        }
        if (mode == "sample" && argc == 3) {
            fw::WriteFileAtomically(argv[2], fw::WritePropertyList(Sample()));
            return 0;
        }
    } catch (const fw::RuntimeException& error) {
        std::cerr << error.ClassName() << ": " << error.Message() << "\n";
        return 1;
    }
    std::cerr << "usage: plist_tool dump FILE | rewrite IN OUT | sample OUT\n";
    return 2;
}
