// The rules that turn a user's "Name=Value" text into the value the host sends.
#pragma once
#include <string>
#include <vector>

#include "tools/host/ParamDesc.h"

namespace render {

using ffglhost::kindOfFfglType;
using ffglhost::ParamDesc;
using ffglhost::ParamKind;
using ffglhost::ParamValue;

struct ResolveResult {
    bool ok = false;
    std::vector<ParamValue> values;  // a colour name sets three components
    std::string error;               // what went wrong and what would be valid
};

// Resolves "name" and "value" against the catalogue. Names match exactly, else ignoring case.
// Options take a label (exact, else ignoring case); booleans on/off/true/false/yes/no/1/0;
// numbers must be finite and inside the range; a colour name takes "#RRGGBB" or "r,g,b".
ResolveResult resolveAssignment(const std::vector<ParamDesc>& catalog, const std::string& name,
                                const std::string& value);

// The name nearest to a mistyped one, ignoring case (edits: a letter added, dropped, changed or
// two swapped), when it is within a third of the letters; empty when nothing is that close.
std::string closestName(const std::vector<std::string>& names, const std::string& wanted);

// Splits "Name=Value" at the first '='; false when there is none or the name is empty.
bool splitAssignment(const std::string& text, std::string& name, std::string& value);

// The --list-params table.
std::string formatCatalog(const std::vector<ParamDesc>& catalog);

// Strict number parsing: the whole text must be one finite number.
bool parseNumber(const std::string& text, double& out);

}  // namespace render
