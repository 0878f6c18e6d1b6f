// SPDX-License-Identifier: Apache-2.0
// The network the console shows when no scenario file is given. VAULT's
// accepted password is a setting (documented in README.md for people trying
// the demo's "Enter Network Password" step), not a constant of the program.
#include <algorithm>

#include <QJsonArray>
#include <QJsonDocument>
#include <QString>

#include "platform/spooler/demo/DemoScenario.h"
#include "platform/win32/Registry.h"

namespace presslet::spooler::demo {

namespace {

// Opened under HKEY_CURRENT_USER, so each user account has its own setting. The code here only
// reads the key and does not create it.
constexpr const char* kSettingsKey = "Software\\Vellomar Software\\Presslet\\Demo Network";
// Must be stored as REG_SZ; VaultPassword passes over a value of another type.
constexpr const char* kPasswordValue = "VAULT Password";
// Used whenever the registry yields no usable string: the key or the value is missing, the type is
// wrong, or the text does not fit the buffer.
constexpr const char* kPasswordDefault = "vault-demo";
// The quotes belong to the mark. BuiltinJson replaces the whole JSON string, quotes included, with
// the literal that JsonString makes, so the escapes come from one place. The same characters must
// stand in the template, or the mark is not found.
constexpr const char* kPasswordMark = "\"@VAULT_PASSWORD@\"";

// Starts from the default and overwrites it only after a successful read, so the failure paths
// need no handling of their own. The registry is read again on each call, and a changed setting
// shows up the next time the scenario text is built.
std::string VaultPassword()
{
    std::string value = kPasswordDefault;
    HKEY hKey = nullptr;
    // A missing key is the normal case for someone who never changed the setting. Nothing was
    // opened then, so there is no key to close.
    if (RegOpenKeyExA(HKEY_CURRENT_USER, kSettingsKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return value;
    char buffer[256];
    // Goes in as the size of the buffer in bytes and comes back as the number of bytes stored,
    // which counts the terminating null if the value was saved with one.
    DWORD cb = sizeof buffer;
    DWORD type = 0;
    // A value of more than 256 bytes makes the query fail with ERROR_MORE_DATA, so a long setting
    // is not cut short but gives way to the default. The type can be tested only after the call,
    // because the call fills it in.
    if (RegQueryValueExA(hKey, kPasswordValue, nullptr, &type, reinterpret_cast<BYTE*>(buffer),
                         &cb) == ERROR_SUCCESS &&
        type == REG_SZ && cb > 0) {
        // Registry strings may be stored without their terminating null, so one is written here.
        // Five bytes without a null give cb 5 and set buffer[5]; with all 256 bytes used, the
        // index is held to 255, the last element.
        buffer[std::min<DWORD>(cb, sizeof buffer - 1)] = '\0';
        // Copies up to the first null, so the extra terminator written behind a properly stored
        // string changes nothing.
        value = buffer;
    }
    // Runs whether or not the query succeeded, so the opened key does not leak when the value is
    // missing.
    RegCloseKey(hKey);
    return value;
}

// The setting as a JSON string literal, quotes included.
std::string JsonString(const std::string& text)
{
    // The JSON writer takes a whole document, whose top level is an array or an object, so the
    // text travels as the only element of an array and the writer does all the escaping. The
    // compact format matters: the indented one puts line breaks and blanks between the brackets
    // and the string.
    QByteArray array =
        QJsonDocument(QJsonArray{QString::fromStdString(text)}).toJson(QJsonDocument::Compact);
    // Cuts off the first and the last byte, which are the brackets. For the text a"b the array is
    // the eight bytes ["a\"b"], and the six bytes from index 1 on are "a\"b", a complete string
    // literal.
    return std::string(array.constData() + 1, static_cast<std::size_t>(array.size() - 2));
}

// Gives a pointer to a literal that lives as long as the program and must not be written to;
// BuiltinJson copies it before it edits.
const char* BuiltinTemplate()
{
    // In a raw literal C++ leaves backslashes alone, so only the JSON escapes count: "\\\\WS-ANNA"
    // reaches the parser as written and is read as \\WS-ANNA. The text must remain valid JSON,
    // without comments or trailing commas. Printer names have to be unique within a server,
    // because CDemoNetwork::Load stops with an error at a second one. The local entry carries no
    // name, since Load gives it the name of the computer. The other three offer an open server,
    // one with credentials and one that is not reachable.
    return R"json({
  "network": "Demo Network",
  "servers": [
    { "local": true, "domain": "VELLOMAR", "comment": "This computer",
      "printers": [
        { "name": "Office Laser", "share": "office", "port": "IP_10.1.0.21",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Second floor, by the kitchen",
          "location": "Building A/2", "attributes": 8, "averagePpm": 16, "default": true,
          "status": ["printing"],
          "jobs": [
            { "document": "Quarterly report.docx", "user": "anna", "machine": "\\\\WS-ANNA",
              "status": ["printing"], "pages": 14, "pagesPrinted": 5, "size": 812032,
              "minutesAgo": 4 },
            { "document": "Invoice 2291.pdf", "user": "bert", "machine": "\\\\WS-BERT",
              "status": ["spooling"], "pages": 2, "size": 40960, "spoolPages": 3,
              "minutesAgo": 1 },
            { "document": "Holiday rota.xlsx", "user": "carla", "machine": "\\\\WS-CARLA",
              "status": ["paused"], "pages": 1, "size": 18432, "priority": 5,
              "minutesAgo": 12 } ] },
        { "name": "Reception Color", "share": "reception", "port": "IP_10.1.0.22",
          "driver": "Xerox Phaser 6180", "comment": "Colour printer at reception",
          "location": "Building A/0", "attributes": 8, "averagePpm": 12,
          "status": ["paperOut"],
          "jobs": [
            { "document": "Visitor badges.pdf", "user": "dora", "machine": "\\\\WS-DORA",
              "status": ["paperOut", "printing"], "pages": 6, "pagesPrinted": 2,
              "size": 2359296, "minutesAgo": 9 },
            { "document": "Floor plan.png", "user": "anna", "machine": "\\\\WS-ANNA",
              "pages": 1, "size": 1048576, "minutesAgo": 7 } ] },
        { "name": "Draft Printer", "port": "LPT1:", "driver": "Generic / Text Only",
          "comment": "Dot matrix for carbon copies", "averagePpm": 2 },
        { "name": "PDF Writer", "port": "FILE:", "driver": "Microsoft Print To PDF",
          "comment": "Prints to a file",
          "jobs": [
            { "document": "Contract draft.pdf", "user": "erik", "machine": "\\\\WS-ERIK",
              "status": ["printed"], "pages": 8, "pagesPrinted": 8, "size": 98304,
              "minutesAgo": 30 } ] }
      ] },
    { "name": "ATLAS", "domain": "VELLOMAR", "comment": "Head office print server",
      "printers": [
        { "name": "Floor1-Laser", "share": "floor1", "port": "IP_10.2.1.10",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "First floor", "location": "HQ/1",
          "attributes": 8, "averagePpm": 20, "status": ["printing"],
          "jobs": [
            { "document": "Board minutes.docx", "user": "frida", "machine": "\\\\WS-FRIDA",
              "status": ["printing"], "pages": 22, "pagesPrinted": 17, "size": 1372160,
              "minutesAgo": 6 },
            { "document": "Price list.xlsx", "user": "gustav", "machine": "\\\\WS-GUSTAV",
              "status": ["restart"], "pages": 4, "size": 65536, "minutesAgo": 5 },
            { "document": "Memo.txt", "user": "hanna", "machine": "\\\\WS-HANNA",
              "status": ["printed"], "pages": 1, "pagesPrinted": 1, "size": 2048,
              "minutesAgo": 15 } ] },
        { "name": "Floor2-Color", "share": "floor2", "port": "IP_10.2.2.10",
          "driver": "Xerox Phaser 6180", "comment": "Second floor colour", "location": "HQ/2",
          "attributes": 8, "averagePpm": 12, "status": ["offline"],
          "jobs": [
            { "document": "Brochure.indd", "user": "ivan", "machine": "\\\\WS-IVAN",
              "status": ["offline"], "pages": 12, "size": 9437184, "minutesAgo": 25 },
            { "document": "Logo proof.png", "user": "frida", "machine": "\\\\WS-FRIDA",
              "status": ["error"], "pages": 1, "size": 3145728, "minutesAgo": 22 } ] },
        { "name": "Floor3-Laser", "share": "floor3", "port": "IP_10.2.3.10",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Third floor", "location": "HQ/3",
          "attributes": 8, "averagePpm": 20,
          "jobs": [
            { "document": "Expense claim.pdf", "user": "jonas", "machine": "\\\\WS-JONAS",
              "status": ["userIntervention"], "pages": 3, "size": 131072, "minutesAgo": 11,
              "statusText": "Load letter paper in tray 2" },
            { "document": "Timesheet.xlsx", "user": "hanna", "machine": "\\\\WS-HANNA",
              "pages": 2, "size": 32768, "minutesAgo": 10 } ] },
        { "name": "Mailroom", "share": "mailroom", "port": "IP_10.2.0.30",
          "driver": "Lexmark T640", "comment": "Envelopes and labels", "location": "HQ/0",
          "attributes": 8, "averagePpm": 30, "status": ["paused"],
          "jobs": [
            { "document": "Address labels.docx", "user": "karin", "machine": "\\\\WS-KARIN",
              "pages": 5, "size": 204800, "minutesAgo": 40, "priority": 10 } ] },
        { "name": "Plotter", "share": "plotter", "port": "IP_10.2.0.40",
          "driver": "HP DesignJet 500", "comment": "A0 plotter", "location": "HQ/0",
          "attributes": 8, "averagePpm": 1 },
        { "name": "Legal", "share": "legal", "port": "IP_10.2.4.10",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Legal department",
          "location": "HQ/4", "attributes": 8, "averagePpm": 20 },
        { "name": "Finance", "share": "finance", "port": "IP_10.2.4.11",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Finance department",
          "location": "HQ/4", "attributes": 8, "averagePpm": 20, "status": ["tonerLow"],
          "jobs": [
            { "document": "Payroll.xlsx", "user": "lena", "machine": "\\\\WS-LENA",
              "status": ["printing"], "pages": 9, "pagesPrinted": 3, "size": 458752,
              "minutesAgo": 3 },
            { "document": "Budget 2027.xlsx", "user": "lena", "machine": "\\\\WS-LENA",
              "status": ["spooling"], "pages": 1, "size": 16384, "spoolPages": 6,
              "minutesAgo": 1 } ] },
        { "name": "HR", "share": "hr", "port": "IP_10.2.4.12",
          "driver": "Brother HL-5250DN", "comment": "Human resources", "location": "HQ/4",
          "attributes": 8, "averagePpm": 28 },
        { "name": "Canteen", "port": "IP_10.2.0.50", "driver": "Brother HL-5250DN",
          "comment": "Menus", "location": "HQ/0", "averagePpm": 28 },
        { "name": "Warehouse", "share": "warehouse", "port": "IP_10.2.9.10",
          "driver": "Zebra ZM400", "comment": "Shipping labels", "location": "Warehouse",
          "attributes": 8, "averagePpm": 40,
          "jobs": [
            { "document": "Picking list 5521", "user": "mats", "machine": "\\\\WH-TERM1",
              "status": ["paperOut"], "pages": 40, "pagesPrinted": 12, "size": 163840,
              "minutesAgo": 18 } ] }
      ] },
    { "name": "VAULT", "domain": "VELLOMAR", "comment": "Secure print server (log on needed)",
      "credentials": [ { "user": "demo", "password": "@VAULT_PASSWORD@" } ],
      "printers": [
        { "name": "Cheques", "share": "cheques", "port": "IP_10.3.0.10",
          "driver": "Troy MICR 4250", "comment": "Cheque printer", "location": "Vault",
          "attributes": 8, "averagePpm": 10,
          "jobs": [
            { "document": "Cheque run 0412", "user": "nora", "machine": "\\\\WS-NORA",
              "status": ["printing"], "pages": 50, "pagesPrinted": 20, "size": 2097152,
              "minutesAgo": 8 },
            { "document": "Cheque run 0413", "user": "nora", "machine": "\\\\WS-NORA",
              "status": ["paused"], "pages": 50, "size": 2097152, "minutesAgo": 2 } ] },
        { "name": "Payslips", "share": "payslips", "port": "IP_10.3.0.11",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Sealed payslips",
          "location": "Vault", "attributes": 8, "averagePpm": 20 },
        { "name": "Audit", "share": "audit", "port": "IP_10.3.0.12",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Audit trail",
          "location": "Vault", "attributes": 8, "averagePpm": 20,
          "jobs": [
            { "document": "Access log.csv", "user": "oskar", "machine": "\\\\WS-OSKAR",
              "status": ["error"], "pages": 3, "size": 49152, "minutesAgo": 35 } ] },
        { "name": "Badges", "share": "badges", "port": "IP_10.3.0.13",
          "driver": "Fargo DTC1000", "comment": "Staff badges", "location": "Vault",
          "attributes": 8, "averagePpm": 2 },
        { "name": "Contracts", "share": "contracts", "port": "IP_10.3.0.14",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Signed contracts",
          "location": "Vault", "attributes": 8, "averagePpm": 20 },
        { "name": "Archive", "share": "archive", "port": "IP_10.3.0.15",
          "driver": "Generic / Text Only", "comment": "Archive copies", "location": "Vault",
          "attributes": 8, "averagePpm": 5 }
      ] },
    { "name": "NIMBUS", "domain": "BRANCH", "comment": "Branch office (link down)",
      "reachable": false,
      "printers": [
        { "name": "Branch-Laser", "share": "laser", "port": "IP_10.9.0.10",
          "driver": "HP LaserJet 4050 Series PCL6", "comment": "Branch main printer",
          "location": "Branch", "attributes": 8, "averagePpm": 20,
          "jobs": [
            { "document": "Weekly sales.xlsx", "user": "petra", "machine": "\\\\BR-PETRA",
              "status": ["printing"], "pages": 4, "pagesPrinted": 1, "size": 98304,
              "minutesAgo": 50 } ] },
        { "name": "Branch-Color", "share": "color", "port": "IP_10.9.0.11",
          "driver": "Xerox Phaser 6180", "comment": "Branch colour", "location": "Branch",
          "attributes": 8, "averagePpm": 12 },
        { "name": "Branch-Labels", "share": "labels", "port": "IP_10.9.0.12",
          "driver": "Zebra ZM400", "comment": "Branch labels", "location": "Branch",
          "attributes": 8, "averagePpm": 40 },
        { "name": "Branch-Fax", "share": "fax", "port": "IP_10.9.0.13",
          "driver": "Generic / Text Only", "comment": "Fax gateway", "location": "Branch",
          "attributes": 8, "averagePpm": 1 },
        { "name": "Branch-Back", "port": "IP_10.9.0.14", "driver": "Brother HL-5250DN",
          "comment": "Back office", "location": "Branch", "averagePpm": 28 }
      ] }
  ]
})json";
}

} // namespace

// Joins the fixed template and the user's setting into one JSON text. It is built anew on each
// call and returned by value, so a caller may change its copy.
std::string CScenario::BuiltinJson()
{
    // A copy, because the template itself is a constant and the password is put into the text in
    // place.
    std::string json = BuiltinTemplate();
    const std::string mark = kPasswordMark;
    // Replaces the first mark only, so the template should hold just one. If the mark were
    // missing, find would return npos and replace would throw std::out_of_range. As the new text
    // is an escaped literal, a quote or backslash in the setting cannot end the string early and
    // spoil the document.
    json.replace(json.find(mark), mark.size(), JsonString(VaultPassword()));
    return json;
}

} // namespace presslet::spooler::demo
