// What the report tests share: a small JSON Schema checker (the keywords the published schema
// uses: type, const, enum, required, properties, additionalProperties, items, minimum, pattern) and the
// JUnit XML read back through Qt's XML parser.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// The path of schema/qv-rlx-report.schema.json in the source tree.
std::string report_schema_path();
// Every place where `doc` breaks `schema`, as "path: reason"; empty when it conforms.
std::vector<std::string> schema_violations(const nlohmann::json& schema, const nlohmann::json& doc);

struct JUnitCase {
    std::string name, classname;
    std::string outcome; // "passed", "failure", "error", "skipped"
    std::string text;    // the failure or error text
};
struct JUnitSuite {
    bool ok = false;
    std::string error; // parse error
    int tests = -1, failures = -1, errors = -1, skipped = -1;
    std::vector<JUnitCase> cases;
    std::vector<std::pair<std::string, std::string>> properties;
};
JUnitSuite read_junit(const std::string& xml);
