/*
 * Reads and writes a line-based text format in 64 KiB blocks. LineReader pulls blocks from the
 * stream with Fill and splits them at line feeds, dropping one CR before each line feed.
 * LineWriter gathers lines in a string and writes it out once it reaches the block size, on Finish
 * or on destruction. ParseCount reads a leading signed integer from a line, clamping it on
 * overflow.
 */
#include "profiles/StateFormat.h"

#include <charconv>
#include <climits>
#include <cstring>

namespace vantorel::stateformat {

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;

bool IsCountSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

LineReader::LineReader(std::istream& in) : m_in(in), m_buffer(new char[kBlockSize]) {}

bool LineReader::Fill() {
    // Once a read has returned zero bytes, m_exhausted makes that final, so the stream is not read
    // again.
    if (m_exhausted) {
        return false;
    }
    m_in.read(m_buffer.get(), static_cast<std::streamsize>(kBlockSize));
    m_pos = 0;
    m_end = static_cast<std::size_t>(m_in.gcount());
    if (m_end == 0) {
        m_exhausted = true;
        return false;
    }
    return true;
}

bool LineReader::AtEnd() {
    return m_pos == m_end && !Fill();
}

// A line may span several blocks, so its pieces are appended until a line feed turns up. A last
// line without a line feed still returns true; false means nothing at all was left.
bool LineReader::ReadLine(std::string& text) {
    text.clear();
    bool started = false;
    while (!AtEnd()) {
        const char* start = m_buffer.get() + m_pos;
        const std::size_t available = m_end - m_pos;
        const char* feed = static_cast<const char*>(std::memchr(start, '\n', available));
        if (feed != nullptr) {
            const std::size_t length = static_cast<std::size_t>(feed - start);
            text.append(start, length);
            m_pos += length + 1;
            // Only the one CR just before the line feed is dropped, so "a\r\r\n" reads as "a\r".
            if (!text.empty() && text.back() == '\r') {
                text.pop_back();
            }
            return true;
        }
        text.append(start, available);
        m_pos = m_end;
        started = true;
    }
    return started;
}

// Skips leading whitespace and one optional sign, then reads digits up to the first non-digit: "
// 12x" gives 12, and a line with no digits gives 0.
long long ParseCount(const std::string& line) {
    std::size_t i = 0;
    while (i < line.size() && IsCountSpace(line[i])) {
        ++i;
    }
    bool negative = false;
    if (i < line.size() && (line[i] == '+' || line[i] == '-')) {
        negative = line[i] == '-';
        ++i;
    }
    long long value = 0;
    for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        const int digit = line[i] - '0';
        // Checks before multiplying so that value times 10 plus digit stays within LLONG_MAX; on
        // overflow the result is LLONG_MAX, or LLONG_MIN for a negative number.
        if (value > (LLONG_MAX - digit) / 10) {
            return negative ? LLONG_MIN : LLONG_MAX;
        }
        value = value * 10 + digit;
    }
    return negative ? -value : value;
}

LineWriter::LineWriter(std::ostream& out) : m_out(out) {
    m_buffer.reserve(kBlockSize + 4096);
}

LineWriter::~LineWriter() {
    Drain();
}

void LineWriter::WriteLine(const std::string& text) {
    const std::size_t from = m_buffer.size();
    m_buffer += text;
    // Embedded line feeds become spaces, so one call always writes exactly one line.
    if (text.find('\n') != std::string::npos) {
        for (std::size_t i = from; i < m_buffer.size(); ++i) {
            if (m_buffer[i] == '\n') {
                m_buffer[i] = ' ';
            }
        }
    }
    // A text ending in CR gets a second CR, so the reader, which drops one CR before the line
    // feed, gets "a\r" back from "a\r\r\n".
    if (!text.empty() && text.back() == '\r') {
        m_buffer += '\r';
    }
    m_buffer += '\n';
    if (m_buffer.size() >= kBlockSize) {
        Drain();
    }
}

// Writes the decimal digits and a line feed; draining waits for the next WriteLine or for Finish.
void LineWriter::WriteCount(std::size_t count) {
    char digits[24];
    const auto result = std::to_chars(digits, digits + sizeof digits, count);
    m_buffer.append(digits, result.ptr);
    m_buffer += '\n';
}

void LineWriter::Drain() {
    if (!m_buffer.empty()) {
        m_out.write(m_buffer.data(), static_cast<std::streamsize>(m_buffer.size()));
        m_buffer.clear();
    }
}

// Returns false when the stream's fail bit is set after the flush, which also covers earlier
// failed writes; the destructor drains but cannot report a failure.
bool LineWriter::Finish() {
    Drain();
    m_out.flush();
    return !m_out.fail();
}

} // namespace vantorel::stateformat
