#pragma once

#include <QByteArray>
#include <optional>

// A linear pre-scan of an XML document's bytes that finds a start tag carrying more
// attributes than a bound. The parser checks each attribute of a tag against all earlier
// ones, so a tag with tens of thousands of attributes costs quadratic time; the scan lets
// the reader refuse such a file before parsing it. The scan reads the code units of the
// encoding family the byte-order mark or the first characters show (UTF-8 and the one-byte
// code pages, UTF-16 or UTF-32 in either byte order); it skips comments, CDATA sections,
// processing instructions, declarations and quoted values.
namespace XmlTagScan {

struct CrowdedTag {
    int line = 0; // 1-based line of the first attribute past the bound
};

std::optional<CrowdedTag> findCrowdedTag(const QByteArray& bytes, int maxAttributes);

} // namespace XmlTagScan
