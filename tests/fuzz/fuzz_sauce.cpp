// Arbitrary bytes as the end of an art file, through the SAUCE reader.
//
// Beyond the sanitizers' findings: whatever the record's numbers say, what
// comes back lies inside the file. A record is only ever the last 128 bytes;
// comments are read only when their whole block fits before it, as many as
// the count says; and a record said to be good claims no more data than
// the file holds before its metadata. The same bytes read as the tail of a
// larger file must give the same record.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "sauce/sauce.h"

namespace {

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "fuzz_sauce: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto r = sauce::parse(bytes, size);
    if (r.status == sauce::Status::none) {
        if (size >= sauce::record_bytes && bytes.substr(size - 128).starts_with("SAUCE"))
            fail("a record at the end was not seen");
        return 0;
    }
    if (r.status == sauce::Status::ok && !r.problems.empty())
        fail("a good record with problems");
    if (r.status == sauce::Status::malformed && r.problems.empty())
        fail("a malformed record without a reason");
    const auto& c = r.record.comments;
    if (!c.empty()) {
        if (c.size() != r.record.comment_count)
            fail("not as many comment lines as the count");
        const std::size_t block = 5 + 64 * c.size();
        if (block + 128 > size || bytes.substr(size - 128 - block, 5) != "COMNT")
            fail("comments read from outside the file or without their block");
        for (const auto& line : c)
            if (line.size() != 64)
                fail("a comment line is not 64 bytes");
    }
    if (r.status == sauce::Status::ok) {
        const std::size_t metadata = 128 + (c.empty() ? 0 : 5 + 64 * c.size());
        if (r.record.file_size > size - metadata)
            fail("a good record claims more data than the file holds");
    }
    // Only the tail matters; a file that is longer than the tail it gave us
    // by up to the largest block must agree on the record itself.
    if (size >= sauce::max_tail_bytes) {
        const auto again = sauce::parse(bytes.substr(size - sauce::max_tail_bytes), size);
        if (again.status != r.status || again.record.comments != c)
            fail("the record read from the tail alone is another");
    }
    return 0;
}
