#pragma once
// How every document of the engine and the game is opened, walked and read. The rules kept here:
// - Documents are UTF-16 little-endian files that begin with a 2-byte byte-order mark. The mark is
//   never checked: the first two bytes are always dropped and the rest is parsed as UTF-16, up to
//   the first zero unit. A file without the mark therefore loses its first character and, starting
//   with '<', does not parse. A file that cannot be opened or does not parse gives no document and
//   one line in the debugger log (file and reason); the callers then simply find nothing.
// - Files come through the archive file helpers: an archive entry, else the disk file.
// - Attribute readers take the node and the attribute's wide name. A missing attribute gives
//   false and leaves the output as it was, so each caller's default stays in place.
// - Numbers are read by ParseDecimalInt's own rules (digits, a '-' only first, anything else ends
//   the scan), never by the C library: "12abc" is 12, " 5" is 0, "1.5e3" is 1.5.
// - Narrow values are converted with the system code page (win32::CP_ACP of CodePage.h: byte n
//   is U+00nn; other characters become '?'). Narrow reads that do not fit are cut; wide reads
//   that do not fit leave the buffer as it was and still answer true.
// - Flag lists are comma-separated names read against a table of name and bits; writing goes
//   through a printf format into at most 1023 characters.
// - A document and its nodes belong to one thread at a time; each thread that reads XML calls
//   win32::CoInitialize first.

#include <cstdint>
#include <memory>

#include "platform/msxml/DOMDocument.h"
#include "platform/win32/Types.h"

using XmlDocument = msxml::DOMDocument;
using XmlNode = msxml::DOMNode;
using XmlNodeList = msxml::DOMNodeList;
using XmlNodeType = msxml::NodeType;

// What XmlGetNodeString reads of a node.
enum class XmlNodePart {
    Name,  // the tag or attribute name, "#text" and so on
    Text,  // the text of the node and everything below it
    Value, // an attribute's or text node's value; empty for elements
};

// The flag tables of the flag-list readers: a name and the bits it adds.
struct XmlFlagName {
    const char* name;
    int flags;
};
struct XmlFlagNameW {
    const char16_t* name;
    int flags;
};

// The walker's callback: false stops the walk.
using XmlNodeCallback = bool (*)(const XmlNode& node, void* context, intptr_t user);

// Documents.
bool XmlCreateDocument(std::unique_ptr<XmlDocument>& out);
bool XmlLoadFile(const char* fileName, XmlDocument& document);
std::unique_ptr<XmlDocument> XmlOpenFile(const char* fileName);

// Calls the callback for each node of the path in document order until it returns false. False
// only when the node is empty or the path does not select (also true for an empty list or a walk
// that was stopped).
bool XmlForEachNode(const XmlNode& node, const char16_t* path, XmlNodeCallback callback,
                    void* context, intptr_t user);

// The number of nodes the path selects; 0 when the node is empty or the path does not select.
int XmlCountNodes(const XmlNode& node, const char16_t* path);
// The number of the node's children of that node type.
int XmlCountChildrenOfType(const XmlNode& node, XmlNodeType type);
// Calls the callback for each child of that node type in document order until it returns false.
// False only when the node is empty.
bool XmlForEachChildOfType(const XmlNode& node, XmlNodeType type, XmlNodeCallback callback,
                           void* context, intptr_t user);
// Calls the callback for each attribute node of the element in document order until it returns
// false. False when the node is not an element.
bool XmlForEachAttribute(const XmlNode& element, XmlNodeCallback callback, void* context,
                         intptr_t user);

// A new empty element in the parent, before the reference node or appended when it is empty.
XmlNode XmlCreateChildElement(XmlNode& parent, const char16_t* tagName, const XmlNode& before);

// Attributes.
XmlNode XmlGetAttributeNode(const XmlNode& node, const char16_t* name);
bool XmlGetAttrString(const XmlNode& node, const char16_t* name, char* buffer, int bufferSize,
                      win32::UINT codePage);
bool XmlGetAttrWString(const XmlNode& node, const char16_t* name, char16_t* buffer, int size);
bool XmlGetAttrInt(const XmlNode& node, const char16_t* name, int32_t& value);
bool XmlGetAttrInt(const XmlNode& node, const char16_t* name, uint32_t& value);
bool XmlGetAttrFloat(const XmlNode& node, const char16_t* name, float& value);
bool XmlGetAttrBool(const XmlNode& node, const char16_t* name, bool& value);
// The value as a comma-separated list of flag names: each token takes the bits of the first table
// entry of that name (compared without case in the narrow form, by XmlCompareText in the wide
// one), unknown tokens add nothing, and the list ends at the first empty token. The bits found
// replace the output. False, output unchanged, for a missing attribute or an empty table.
bool XmlGetAttrFlags(const XmlNode& node, const char16_t* name, const XmlFlagName* table,
                     int tableSize, int& flags);
bool XmlGetAttrFlagsW(const XmlNode& node, const char16_t* name, const XmlFlagNameW* table,
                      int tableSize, int& flags);
// Writes the attribute from a printf format (at most 1023 characters, read in the system code
// page); the attribute is created when the element lacks it. False when the node is not an
// element or the name is not an attribute name.
bool XmlSetAttrFormat(XmlNode& element, const char16_t* name, const char* format, ...)
        __attribute__((format(printf, 3, 4)));

// Nodes: the part read as narrow text (cut to the buffer) or as wide text (left unread when it
// does not fit), as the attribute readers do. False only for an empty node.
bool XmlGetNodeString(const XmlNode& node, XmlNodePart part, char* buffer, int bufferSize,
                      win32::UINT codePage);
bool XmlGetNodeWString(const XmlNode& node, XmlNodePart part, char16_t* buffer, int size);

// Text helpers.
int ParseDecimalInt(const char* text, int* power);
int XmlCompareText(const char16_t* a, const char16_t* b);
