/*
 * Sorts profile names without a locale: ASCII letters fold to lower case, then bytes compare as
 * unsigned, so "Beta" and "beta" compare equal.
 */
#include "profiles/ProfileNameOrder.h"

#include <algorithm>

namespace vantorel {

namespace {

unsigned char FoldAsciiCase(char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte >= 'A' && byte <= 'Z' ? static_cast<unsigned char>(byte - 'A' + 'a') : byte;
}

} // namespace

// Bytes of 0x80 and up sort after every ASCII byte. When one name is a prefix of the other, the
// shorter comes first, so "ab" comes before "abc".
int CompareProfileNames(const std::string& a, const std::string& b) {
    const size_t common = std::min(a.size(), b.size());
    for (size_t i = 0; i < common; ++i) {
        const unsigned char left = FoldAsciiCase(a[i]);
        const unsigned char right = FoldAsciiCase(b[i]);
        if (left != right) {
            return left < right ? -1 : 1;
        }
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

} // namespace vantorel
