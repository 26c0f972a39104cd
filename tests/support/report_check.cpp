/*
 * Checks JSON documents against a subset of JSON Schema and reads JUnit XML back.
 * schema_violations starts the recursive check at path "$". Each level appends "path: reason"
 * strings and descends into members and array elements, extending the path with ".key" or "[i]".
 * read_junit streams the XML with Qt's reader. It fills the suite counters, properties and cases
 * in document order.
 */
#include "report_check.h"

#include <QString>
#include <QXmlStreamReader>
#include <regex>

using nlohmann::json;

std::string report_schema_path() {
    return std::string(QVRLX_SOURCE_DIR) + "/schema/qv-rlx-report.schema.json";
}

namespace {

bool has_type(const json& v, const std::string& t) {
    if (t == "object") return v.is_object();
    if (t == "array") return v.is_array();
    if (t == "string") return v.is_string();
    if (t == "boolean") return v.is_boolean();
    if (t == "null") return v.is_null();
    // A value of 3 passes both "integer" and "number", while 3.5 passes only "number"; an unknown
    // type name matches nothing.
    if (t == "integer") return v.is_number_integer();
    if (t == "number") return v.is_number();
    return false;
}

void check(const json& s, const json& v, const std::string& path, std::vector<std::string>& out) {
    if (s.contains("type")) {
        bool any = false;
        if (s["type"].is_array()) {
            for (const auto& t : s["type"])
                any = any || has_type(v, t.get<std::string>());
        } else {
            any = has_type(v, s["type"].get<std::string>());
        }
        // A wrong type ends the check of this value, so the other keywords are never tried on a
        // value of the wrong kind.
        if (!any) {
            out.push_back(path + ": is not of type " + s["type"].dump());
            return;
        }
    }
    if (s.contains("const") && v != s["const"]) out.push_back(path + ": is not " + s["const"].dump());
    if (s.contains("enum")) {
        bool found = false;
        for (const auto& e : s["enum"])
            found = found || e == v;
        if (!found) out.push_back(path + ": " + v.dump() + " is not one of " + s["enum"].dump());
    }
    // Applied only to numbers; a string under "minimum" can fail only through "type".
    if (s.contains("minimum") && v.is_number() && v.get<double>() < s["minimum"].get<double>())
        out.push_back(path + ": below its minimum");
    // regex_search matches anywhere in the string unless the pattern is anchored with ^ and $; the
    // regex is compiled on each call.
    if (s.contains("pattern") && v.is_string() &&
        !std::regex_search(v.get<std::string>(), std::regex(s["pattern"].get<std::string>())))
        out.push_back(path + ": " + v.dump() + " does not match " + s["pattern"].get<std::string>());
    if (v.is_object()) {
        if (s.contains("required"))
            for (const auto& r : s["required"])
                if (!v.contains(r.get<std::string>()))
                    out.push_back(path + ": lacks " + r.get<std::string>());
        // A member missing from "properties" is reported only when additionalProperties is
        // literally false; otherwise it is not checked at all.
        const json props = s.value("properties", json::object());
        for (auto it = v.begin(); it != v.end(); ++it) {
            if (props.contains(it.key())) {
                check(props[it.key()], it.value(), path + "." + it.key(), out);
            } else if (s.contains("additionalProperties") && s["additionalProperties"] == false) {
                out.push_back(path + ": has the unknown member " + it.key());
            }
        }
    }
    // "items" is one schema applied to every element.
    if (v.is_array() && s.contains("items"))
        for (std::size_t i = 0; i < v.size(); ++i)
            check(s["items"], v[i], path + "[" + std::to_string(i) + "]", out);
}

} // namespace

std::vector<std::string> schema_violations(const json& schema, const json& doc) {
    std::vector<std::string> out;
    check(schema, doc, "$", out);
    return out;
}

JUnitSuite read_junit(const std::string& xml) {
    JUnitSuite suite;
    QXmlStreamReader r(QString::fromStdString(xml));
    // Re-pointed right after each push_back, so growth of the vector never leaves it dangling;
    // outcome elements before the first testcase are ignored.
    JUnitCase* current = nullptr;
    auto attr = [&](const char* name) {
        return r.attributes().value(QString(name)).toString().toStdString();
    };
    while (!r.atEnd()) {
        r.readNext();
        if (!r.isStartElement()) continue;
        const QString name = r.name().toString();
        if (name == "testsuite") {
            // A missing attribute yields an empty string, on which std::stoi throws
            // std::invalid_argument.
            suite.tests = std::stoi(attr("tests"));
            suite.failures = std::stoi(attr("failures"));
            suite.errors = std::stoi(attr("errors"));
            suite.skipped = std::stoi(attr("skipped"));
        } else if (name == "property") {
            suite.properties.emplace_back(attr("name"), attr("value"));
        } else if (name == "testcase") {
            suite.cases.push_back({attr("name"), attr("classname"), "passed", ""});
            current = &suite.cases.back();
        } else if (current && (name == "failure" || name == "error" || name == "skipped")) {
            current->outcome = name.toStdString();
            // readElementText consumes the element up to its end tag; a skipped case keeps empty
            // text.
            if (name != "skipped") current->text = r.readElementText().toStdString();
        }
    }
    // ok reflects only well-formed XML: a document without a testsuite element still gives ok with
    // every counter at -1.
    suite.ok = !r.hasError();
    if (r.hasError()) suite.error = r.errorString().toStdString();
    return suite;
}
