/*
 * Serialises the document into one string in memory, compresses it and passes the result to a
 * single file write, so the target is not touched before serialising and compressing have
 * succeeded.
 */
#include "export/als/live_set_writer.hpp"

#include "export/als/gzip_codec.hpp"
#include "files/whole_file.hpp"

namespace ferrow::als
{
namespace
{

class StringWriter : public pugi::xml_writer
{
public:
    explicit StringWriter(std::string& text) : text_(text) {}
    void write(const void* data, size_t size) override { text_.append(static_cast<const char*>(data), size); }

private:
    std::string& text_;
};

} // namespace

std::string live_set_text(const pugi::xml_document& document)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    StringWriter writer(text);
    // The declaration is already in the text; without format_no_declaration pugixml would add its
    // own default one.
    document.save(writer, "", pugi::format_raw | pugi::format_no_declaration, pugi::encoding_utf8);
    return text;
}

void write_live_set(const std::filesystem::path& path, const pugi::xml_document& document)
{
    if (path.has_parent_path())
    {
        std::filesystem::create_directories(path.parent_path());
    }
    files::write_whole_bytes(path, gzip(live_set_text(document)));
}

} // namespace ferrow::als
