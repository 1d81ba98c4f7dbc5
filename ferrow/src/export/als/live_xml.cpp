/*
 * Walks slash-separated element paths through a pugixml tree and reads or writes the attributes at
 * their end. Lookups return handles into the caller's tree, and an empty handle stands for a miss,
 * so calls can be chained without checks in between. The setters find their element through the
 * same lookups and store text as given, which the text functions at the end produce from numbers
 * and flags.
 */
#include "export/als/live_xml.hpp"

#include "console/console.hpp"

#include <cctype>
#include <charconv>
#include <string>

namespace ferrow::als
{
namespace
{

std::string_view first_step(std::string_view path)
{
    return path.substr(0, path.find('/'));
}

std::string_view rest_after_first_step(std::string_view path)
{
    const std::size_t slash = path.find('/');
    return slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
}

bool named(pugi::xml_node node, std::string_view name)
{
    return node.type() == pugi::node_element && name == node.name();
}

pugi::xml_node first_child_named(pugi::xml_node node, std::string_view name)
{
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    {
        if (named(child, name))
        {
            return child;
        }
    }
    return {};
}

} // namespace

std::vector<pugi::xml_node> element_children(pugi::xml_node node)
{
    std::vector<pugi::xml_node> children;
    for (pugi::xml_node child = node.first_child(); child; child = child.next_sibling())
    {
        if (child.type() == pugi::node_element)
        {
            children.push_back(child);
        }
    }
    return children;
}

pugi::xml_node child_at(pugi::xml_node node, std::string_view path)
{
    // An empty path returns the node itself, which first_below relies on for one-step paths. A
    // missing step empties the node and ends the loop; later siblings of the same name are not
    // tried.
    while (node && !path.empty())
    {
        node = first_child_named(node, first_step(path));
        path = rest_after_first_step(path);
    }
    return node;
}

pugi::xml_node first_below(pugi::xml_node node, std::string_view path)
{
    const std::string_view head = first_step(path);
    const std::string_view rest = rest_after_first_step(path);
    pugi::xml_node found;
    node.find_node(
        [&](pugi::xml_node candidate)
        {
            if (!named(candidate, head))
            {
                return false;
            }
            // Overwritten for each candidate, so one that lacks the rest of the path resets this
            // to empty and the traversal goes on; returning true stops it.
            found = child_at(candidate, rest);
            return static_cast<bool>(found);
        });
    return found;
}

std::vector<pugi::xml_node> all_below(pugi::xml_node node, std::string_view name)
{
    std::vector<pugi::xml_node> found;
    node.find_node(
        [&](pugi::xml_node candidate)
        {
            if (named(candidate, name))
            {
                found.push_back(candidate);
            }
            // Returning false keeps find_node going through the whole subtree, including below
            // elements that already matched.
            return false;
        });
    return found;
}

void set_value(pugi::xml_node node, std::string_view path, std::string_view text)
{
    if (pugi::xml_node target = child_at(node, path))
    {
        set_attribute(target, "Value", text);
    }
}

void set_attribute(pugi::xml_node node, const char* name, std::string_view text)
{
    pugi::xml_attribute attribute = node.attribute(name);
    if (!attribute)
    {
        attribute = node.append_attribute(name);
    }
    // pugixml wants a null-terminated string, which a view need not be, hence the copy.
    attribute.set_value(std::string(text).c_str());
}

std::optional<std::int64_t> read_integer(std::string_view text)
{
    auto is_space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && is_space(text.front()))
    {
        text.remove_prefix(1);
    }
    while (!text.empty() && is_space(text.back()))
    {
        text.remove_suffix(1);
    }
    // std::from_chars takes a minus but no plus, so the plus is dropped here. Looking at the next
    // character keeps "+-5" from being read as -5.
    if (text.size() > 1 && text.front() == '+' && text[1] != '-')
    {
        text.remove_prefix(1);
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the whole text to be consumed rejects "12abc", which from_chars alone would read
    // as 12.
    if (text.empty() || error != std::errc{} || end != text.data() + text.size())
    {
        return std::nullopt;
    }
    return value;
}

std::optional<std::int64_t> integer_id(pugi::xml_node node)
{
    const pugi::xml_attribute id = node.attribute("Id");
    return id ? read_integer(id.value()) : std::nullopt;
}

std::string decimal_text(double value)
{
    return console::shortest_decimal(value);
}

std::string integer_text(std::int64_t value)
{
    return std::to_string(value);
}

std::string bool_text(bool value)
{
    return value ? "true" : "false";
}

} // namespace ferrow::als
