/*
 * Builds a tree of elements from expat's events. Builder keeps the elements still open on a stack;
 * each one joins its parent when it closes, and the last to close is the root. A handler that
 * objects stores its reason and stops the parser, and read() then reports that reason. A Builder
 * serves for one document.
 */
#include "base/xml.h"

#include "base/cleanup.h"

#include <expat.h>

#include <algorithm>

namespace helmwise {
namespace {

// XmlElement::find goes one call deeper for each level, so this also bounds its use of the stack.
constexpr std::size_t max_depth = 128;
/// The parser puts this between a namespace and a local name. No document can hold it.
constexpr char namespace_end = '\x1F';

// A name without a namespace has no separator; rfind() + 1 then wraps to 0 and the name stays
// whole.
std::string without_namespace(std::string_view name) {
    return std::string(name.substr(name.rfind(namespace_end) + 1));
}

/// Builds the tree from the parser's events.
class Builder {
public:
    Result<XmlElement> read(std::string_view text) {
        XML_SetUserData(parser_.get(), this);
        XML_SetElementHandler(parser_.get(), relay<&Builder::open>, relay<&Builder::close>);
        XML_SetStartDoctypeDeclHandler(parser_.get(), relay<&Builder::refuse_document_type>);
        // XML_Parse takes its length as an int.
        if (!std::in_range<int>(text.size()))
            return fail("XML 文档过大");
        // XML_TRUE marks the text as complete, so a document that ends with elements still open is
        // an error.
        if (XML_Parse(parser_.get(), text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_OK)
            return std::move(root_);
        // After a stop expat knows only that it was aborted, so the stored reason goes first.
        return fail("{}（第 {} 行）", refusal_.value_or(XML_ErrorString(XML_GetErrorCode(parser_.get()))),
                    XML_GetCurrentLineNumber(parser_.get()));
    }

private:
    // expat calls plain functions with a user pointer; this makes one for each member function and
    // passes the event on to the Builder.
    template <auto handler, class... Arguments>
    static void relay(void* builder, Arguments... arguments) {
        (static_cast<Builder*>(builder)->*handler)(arguments...);
    }

    void open(const char* name, const char** attributes) {
        auto& element = open_.emplace_back(without_namespace(name));
        // expat passes names and values in turn, ended by a null pointer.
        for (; *attributes; attributes += 2)
            element.attributes.emplace_back(without_namespace(attributes[0]), attributes[1]);
        // The element is already on the stack here, so level 128 passes and 129 is refused. It has
        // to be there even then: expat may still report the end of an empty element after a stop,
        // and close() pops it.
        if (open_.size() > max_depth)
            refuse(fmt::format("XML 嵌套超过 {} 层", max_depth));
    }

    void close(const char*) {
        auto element = std::move(open_.back());
        open_.pop_back();
        if (open_.empty())
            root_ = std::move(element);
        else
            open_.back().children.push_back(std::move(element));
    }

    void refuse_document_type(const char*, const char*, const char*, int) { refuse("不接受文档类型声明"); }

    void refuse(std::string reason) {
        refusal_ = std::move(reason);
        XML_StopParser(parser_.get(), XML_FALSE);
    }

    Owned<XML_ParserStruct, XML_ParserFree> parser_{XML_ParserCreateNS("UTF-8", namespace_end)};
    std::vector<XmlElement> open_;
    XmlElement root_;
    std::optional<std::string> refusal_;
};

} // namespace

Result<XmlElement> XmlElement::parse(std::string_view text) {
    return Builder().read(text);
}

// Goes depth first, a parent before its children. The pointer leads into this tree and lasts no
// longer than the tree stays unchanged.
const XmlElement* XmlElement::find(std::string_view local_name) const {
    if (name == local_name)
        return this;
    for (const auto& child : children)
        if (const auto* found = child.find(local_name))
            return found;
    return nullptr;
}

// With namespaces gone, "a:id" and "b:id" are both "id"; the first one counts.
std::optional<std::string> XmlElement::attribute(std::string_view local_name) const {
    for (const auto& [key, value] : attributes)
        if (key == local_name)
            return value;
    return std::nullopt;
}

} // namespace helmwise
