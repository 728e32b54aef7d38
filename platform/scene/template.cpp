#include "platform/scene/template.h"

#include <algorithm>
#include <atomic>
#include <exception>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "platform/scene/world.h"
#include "platform/json/json_read.h"
#include "platform/threads/threads.h"

namespace rt {

using nlohmann::json;

// The map keeps its keys in order, so the names come out sorted.
std::vector<std::string> TypeRegistry::names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : types_) out.push_back(k);
  return out;
}

// ------------------------------------------------------------ BindContext

void BindContext::fail(const std::string& message) const {
  // Empty parts are left out with their separator: before the first setLocation call the text is
  // just "file: message". With all parts set it reads, for example, "menu.json: menu/ok:
  // Button.label: unknown field".
  std::string where = file_;
  if (!objectPath_.empty()) where += ": " + objectPath_;
  if (!field_.empty()) where += ": " + field_;
  throw TemplateError(where + ": " + message);
}

Object* BindContext::resolve(const json& value) const {
  if (value.is_null()) return nullptr;
  if (!value.is_string()) fail("expected an object path");
  const std::string path = value.get<std::string>();
  if (path.empty()) return nullptr;
  // "." lets a field point at the template's own root without repeating its name.
  if (path == ".") return root_;
  if (Object* o = root_->findPath(path)) return o;
  // A text without a slash gets a second try through findDescendant. One with a slash counts as an
  // exact path, so if findPath misses "panel/ok" the binding fails.
  if (path.find('/') == std::string::npos)
    if (Object* o = root_->findDescendant(path)) return o;
  fail("no object at path '" + path + "'");
}

void BindContext::checkSprite(const std::string& name) const {
  if (!lib_ || name.empty()) return;
  // Recorded before the tests below, so spritesUsed is filled even when no picture names were
  // supplied to check against. A context without a library neither records nor checks.
  lib_->spritesSeen_.insert(name);
  if (lib_->assets().sprites.empty()) return;
  if (!lib_->assets().sprites.count(name)) fail("unknown picture '" + name + "'");
}

void BindContext::checkClip(const std::string& name) const {
  if (!lib_ || name.empty()) return;
  lib_->clipsSeen_.insert(name);
  if (lib_->assets().clips.empty()) return;
  if (!lib_->assets().clips.count(name)) fail("unknown sound clip '" + name + "'");
}

void BindContext::checkTextKey(const std::string& key) const {
  if (!lib_ || key.empty() || lib_->assets().textKeys.empty()) return;
  if (!lib_->assets().textKeys.count(key)) fail("unknown text key '" + key + "' (not in the language tables)");
}

void BindContext::checkTemplate(const std::string& name) const {
  if (!lib_ || name.empty()) return;
  // This asks only whether the name is stored now. loadFolder stores its whole batch before
  // checking, so two files there may name each other.
  if (!lib_->has(name)) fail("unknown template '" + name + "'");
}

void BindContext::checkMethod(const Object& target, const std::string& method,
                              std::size_t argKind) const {
  // Indexed by argKind, so the texts must stay in the order of the alternatives in MethodArg, with
  // "no argument" at 0.
  static const char* kinds[] = {"no argument", "true or false", "a number", "a text"};
  const MethodEntry* found = nullptr;
  // One component with the right name and kind is enough. A match of the wrong kind is only
  // remembered for the message: if the method takes a number (2) and the event passes nothing (0),
  // it reads "takes a number, the event passes no argument".
  for (auto& c : target.components())
    if (const MethodEntry* m = c->type().findMethod(method)) {
      if (m->argKind == argKind) return;
      found = m;
    }
  if (found)
    fail("method '" + method + "' takes " + kinds[found->argKind] + ", the event passes " +
         kinds[argKind]);
  fail("no component of '" + target.path() + "' has a method '" + method + "'");
}

// --------------------------------------------------------- TemplateLibrary

namespace {
// Part keys: shorthand for a built-in component with its fields.
const std::map<std::string, std::string>& partTypes() {
  // A new part key also has to go into nodeKeys, into partOrder and into the keys refused on a
  // template instance, all in this file. A key in partOrder but missing here would make at()
  // throw.
  static const std::map<std::string, std::string> parts = {
      {"image", "Image"},       {"text", "Text"},       {"button", "Button"},
      {"collider", "BoxCollider"}, {"body", "RigidBody"}, {"audio", "AudioSource"},
  };
  return parts;
}

const std::set<std::string>& nodeKeys() {
  static const std::set<std::string> keys = {
      "name", "tag", "on", "rect", "position", "size", "rotation", "scale",
      "components", "children", "comment", "template",
      "image", "text", "button", "collider", "body", "audio"};
  return keys;
}

// A number already checked with isNumberArray or isFloat.
float num(const json& v) { return *jsonFloat(v); }

bool isFloat(const json& v) { return jsonFloat(v).has_value(); }

// Coordinates that are left out take the fill value: [3, 4] with fill 0 gives (3, 4, 0), and with
// fill 1 gives (3, 4, 1).
Vec3 readVec3(const json& v, float fill) {
  Vec3 out{fill, fill, fill};
  if (v.size() > 0) out.x = num(v[0]);
  if (v.size() > 1) out.y = num(v[1]);
  if (v.size() > 2) out.z = num(v[2]);
  return out;
}

// An array of lo to hi numbers, each within the float range.
bool isNumberArray(const json& v, std::size_t lo, std::size_t hi) {
  if (!v.is_array() || v.size() < lo || v.size() > hi) return false;
  for (auto& e : v)
    if (!isFloat(e)) return false;
  return true;
}

// Runs work(0) .. work(n - 1) on a few threads (this one among them), in
// no particular order, and returns when all are done. The browser build has
// no threads: there they run here, one after another; so do the ones no
// helper could be started for.
void inParallel(std::size_t n, const std::function<void(std::size_t)>& work) {
#ifndef __EMSCRIPTEN__
  const unsigned cores = std::thread::hardware_concurrency();
  const std::size_t helpers = std::min<std::size_t>(n > 0 ? n - 1 : 0, cores > 1 ? std::min(cores - 1, 3u) : 0);
  std::atomic<std::size_t> next{0};
  auto run = [&] {
    for (std::size_t i; (i = next.fetch_add(1)) < n;) work(i);
  };
  std::vector<std::thread> threads;
  threads.reserve(helpers);
  for (std::size_t k = 0; k < helpers; ++k) {
    std::thread t = startThread(run);
    if (!t.joinable()) break;
    threads.push_back(std::move(t));
  }
  run();
  for (auto& t : threads) t.join();
#else
  for (std::size_t i = 0; i < n; ++i) work(i);
#endif
}

// Puts the file label in front of the parser's problem text, since no BindContext exists yet at
// this stage.
JsonRead parseTemplate(const std::string& file, const std::string& text) {
  JsonRead read = readJson(text);
  if (!read.ok()) throw TemplateError(file + ": " + read.problem);
  return read;
}
}  // namespace

// The registry is held by reference and must outlive the library; the asset names are owned.
TemplateLibrary::TemplateLibrary(const TypeRegistry& types, AssetNames assets)
    : types_(types), assets_(std::move(assets)) {}

void TemplateLibrary::loadFolder(const std::string& folder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(folder, ec)) throw TemplateError(folder + ": template folder not found");
  std::vector<fs::path> files;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".json") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  // Read and parsed side by side; the first file (in name order) that does
  // not parse is the one reported, as if they were read one by one.
  std::vector<Entry> entries(files.size());
  std::vector<std::exception_ptr> problems(files.size());
  inParallel(files.size(), [&](std::size_t i) {
    try {
      std::ifstream in(files[i]);
      std::stringstream ss;
      ss << in.rdbuf();
      entries[i].file = files[i].string();
      entries[i].root = std::move(parseTemplate(entries[i].file, ss.str()).value);
    } catch (...) {
      problems[i] = std::current_exception();
    }
  });
  for (auto& p : problems)
    if (p) std::rethrow_exception(p);
  std::vector<std::string> added;
  std::map<std::string, Entry> replaced;  // what the folder's files replaced
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string name = files[i].stem().string();
    if (auto old = templates_.find(name); old != templates_.end() && !replaced.count(name))
      replaced.emplace(name, std::move(old->second));
    templates_[name] = std::move(entries[i]);
    added.push_back(name);
  }
  // Check after all are in, so templates may name each other. One that
  // fails takes the folder's templates out again: none stays half-loaded.
  // (One after another: a check records the pictures and sounds it meets.)
  try {
    for (auto& n : added) check(n);
  } catch (...) {
    for (auto& n : added) templates_.erase(n);
    for (auto& [n, old] : replaced) templates_[n] = std::move(old);
    throw;
  }
}

// The check runs at once, so templates that this one names must already be in the library, unlike
// in loadFolder, where a batch may refer to itself.
void TemplateLibrary::addText(const std::string& name, const std::string& text,
                              const std::string& fileLabel) {
  Entry e;
  e.file = fileLabel.empty() ? name + ".json" : fileLabel;
  // Parsed before the library is touched, so text that is not valid JSON leaves the stored
  // templates as they were.
  e.root = std::move(parseTemplate(e.file, text).value);
  // A template that fails its check is not kept; one it was to replace is.
  std::optional<Entry> previous;
  if (auto old = templates_.find(name); old != templates_.end()) previous = std::move(old->second);
  // Stored before the check because build looks the template up by name. One that includes itself
  // is therefore found, and is stopped by the nesting limit.
  templates_[name] = std::move(e);
  try {
    check(name);
  } catch (...) {
    if (previous) templates_[name] = std::move(*previous);
    else templates_.erase(name);
    throw;
  }
}

std::vector<std::string> TemplateLibrary::names() const {
  std::vector<std::string> out;
  for (auto& [k, v] : templates_) out.push_back(k);
  return out;
}

// A full build with no parent, thrown away with the scratch World. It runs the same binders as a
// real build, which also fills the lists of pictures and clips seen.
void TemplateLibrary::check(const std::string& name) const {
  World scratch;
  build(scratch, name, nullptr);
}

Object& TemplateLibrary::build(World& world, const std::string& name, Object* parent) const {
  auto it = templates_.find(name);
  if (it == templates_.end()) throw TemplateError("no template named '" + name + "'");
  const Entry& e = it->second;
  if (!e.root.is_object()) throw TemplateError(e.file + ": the template must be a JSON object");
  World::BuildScope scope(world);
  std::vector<Deferred> deferred;
  Object& root = buildObject(world, e, e.root, parent, name, deferred);
  root.setName(name);

  // Second pass: bind the fields, now that every object exists.
  BindContext ctx(e.file, root, this);
  const std::string prefix = parent ? parent->path() + "/" : std::string();
  for (auto& [obj, comps] : deferred) {
    std::string path = obj->path();
    if (parent && path.rfind(prefix, 0) == 0) path = path.substr(prefix.size());
    std::size_t ci = 0;
    for (auto& c : obj->components()) {
      // Components were added in the order of `comps` entries.
      if (ci >= comps.size()) break;
      const FieldsToBind& toBind = comps[ci++];
      const json* fields = toBind.fields;
      if (!fields) {
        c->fieldsBound();
        continue;
      }
      for (auto f = fields->begin(); f != fields->end(); ++f) {
        // A part's "enabled" is the component's switch, not a field.
        if (toBind.part && f.key() == "enabled") continue;
        ctx.setLocation(path, c->type().name + "." + f.key());
        const FieldEntry* fe = c->type().findField(f.key());
        if (!fe) ctx.fail("unknown field");
        try {
          fe->bind(*c, f.value(), ctx);
        } catch (const TemplateError&) {
          throw;
        } catch (const std::exception& ex) {
          ctx.fail(ex.what());
        }
      }
      c->fieldsBound();
    }
  }
  return root;
}

namespace {
// One component an object's node lists: a part shorthand or an entry of
// "components".
struct Listed {
  const json* part = nullptr;       // a part's object of fields
  const char* partType = nullptr;   // its component type
  const json* component = nullptr;  // an entry of "components"
};

// The part shorthands first (image before text before button ...), then
// the listed ones, in order.
std::vector<Listed> listComponents(const json& node, const TemplateLibrary::NodeFail& fail) {
  std::vector<Listed> listed;
  static const char* partOrder[] = {"image", "text", "button", "collider", "body", "audio"};
  for (const char* key : partOrder) {
    const auto at = node.find(key);
    if (at == node.end()) continue;
    const json& p = *at;
    if (!p.is_object()) fail(key, "expected an object of fields");
    listed.push_back({&p, partTypes().at(key).c_str(), nullptr});
  }
  if (const auto at = node.find("components"); at != node.end()) {
    const json& list = *at;
    if (!list.is_array()) fail("components", "expected a list");
    for (auto& c : list) listed.push_back({nullptr, nullptr, &c});
  }
  return listed;
}
}  // namespace

Object& TemplateLibrary::buildObject(World& world, const Entry& e, const json& node, Object* parent,
                                     const std::string& path, std::vector<Deferred>& deferred) const {
  const NodeFail fail = [&](const std::string& key, const std::string& msg) -> void {
    throw TemplateError(e.file + ": " + path + (key.empty() ? "" : ": " + key) + ": " + msg);
  };
  if (!node.is_object()) fail("", "an object must be a JSON object");
  for (auto it = node.begin(); it != node.end(); ++it)
    if (!nodeKeys().count(it.key()))
      fail(it.key(), it.key() == "active" ? "unknown key (an object's own switch is \"on\")" : "unknown key");

  if (node.contains("name") && !node["name"].is_string()) fail("name", "expected a text");
  const std::string name = node.value("name", std::string());
  Object* nested = node.contains("template") ? &buildNested(world, node, parent, name, fail) : nullptr;
  Object& obj = nested ? *nested : world.createObject(name, parent);
  readPose(world, obj, node, fail);
  attachComponents(obj, node, deferred, fail);
  if (nested) return obj;

  if (node.contains("children")) {
    const json& kids = node["children"];
    if (!kids.is_array()) fail("children", "expected a list");
    for (auto& k : kids) {
      const bool named = k.is_object() && k.contains("name") && k["name"].is_string();
      const std::string childName = named ? k["name"].get<std::string>() : std::string();
      buildObject(world, e, k, &obj, path + "/" + childName, deferred);
    }
  }
  return obj;
}

// An instance of another template, placed here; only the pose, name,
// tag and active flag may be changed where it is placed.
Object& TemplateLibrary::buildNested(World& world, const json& node, Object* parent,
                                     const std::string& name, const NodeFail& fail) const {
  if (!node["template"].is_string()) fail("template", "expected a template name");
  const std::string ref = node["template"].get<std::string>();
  if (!has(ref)) fail("template", "unknown template '" + ref + "'");
  for (const char* k : {"components", "children", "image", "text", "button", "collider", "body", "audio"})
    if (node.contains(k)) fail(k, "cannot be changed on a template instance");
  if (nestDepth_ >= 16) fail("template", "templates include each other in a cycle");
  Object* nested = nullptr;
  {
    // Counted back down however the nested build ends.
    struct Nesting {
      int& depth;
      explicit Nesting(int& d) : depth(++d) {}
      ~Nesting() { --depth; }
    } nesting(nestDepth_);
    nested = &build(world, ref, parent);
  }
  if (!name.empty()) nested->setName(name);
  return *nested;
}

// The object's tag, its switch and its pose: rect, position, size,
// rotation and scale.
void TemplateLibrary::readPose(World& world, Object& obj, const json& node, const NodeFail& fail) {
  if (node.contains("tag")) {
    if (!node["tag"].is_string()) fail("tag", "expected a string");
    obj.setTag(node["tag"].get<std::string>());
  }
  if (node.contains("on")) {
    if (!node["on"].is_boolean()) fail("on", "expected true or false");
    obj.on_ = node["on"].get<bool>();
    world.treeChanged();
  }
  if (node.contains("rect")) {
    const json& r = node["rect"];
    if (!isNumberArray(r, 4, 4)) fail("rect", "expected [x, y, width, height]");
    obj.setLocalPosition({num(r[0]), num(r[1]), 0});
    obj.setSize({num(r[2]), num(r[3])});
    obj.setHasRect(true);
  }
  if (node.contains("position")) {
    if (!isNumberArray(node["position"], 2, 3)) fail("position", "expected [x, y] or [x, y, z]");
    obj.setLocalPosition(readVec3(node["position"], 0));
  }
  if (node.contains("size")) {
    if (!isNumberArray(node["size"], 2, 2)) fail("size", "expected [width, height]");
    obj.setSize({num(node["size"][0]), num(node["size"][1])});
    obj.setHasRect(true);
  }
  if (node.contains("rotation")) {
    const json& r = node["rotation"];
    if (isFloat(r)) obj.setLocalEuler({0, 0, num(r)});
    else if (isNumberArray(r, 3, 3)) obj.setLocalEuler(readVec3(r, 0));
    else fail("rotation", "expected degrees about z or [x, y, z]");
  }
  if (node.contains("scale")) {
    const json& s = node["scale"];
    if (isFloat(s)) obj.setLocalScale({num(s), num(s), num(s)});
    else if (isNumberArray(s, 2, 3)) obj.setLocalScale(readVec3(s, 1));
    else fail("scale", "expected a number or [x, y, z]");
  }
}

// Components: the part shorthands first (image before text before
// button ...), then the listed ones, in order. A part is its component's
// fields, with its "enabled" switch among them. Their fields are bound
// from the template's own JSON, not from copies of it.
void TemplateLibrary::attachComponents(Object& obj, const json& node, std::vector<Deferred>& deferred,
                                       const NodeFail& fail) const {
  const std::vector<Listed> listed = listComponents(node, fail);
  std::vector<FieldsToBind> comps;
  comps.reserve(listed.size());
  for (const Listed& l : listed) {
    const json* enabled = nullptr;
    FieldsToBind toBind;
    std::string type;
    if (l.part) {
      type = l.partType;
      if (const auto at = l.part->find("enabled"); at != l.part->end()) enabled = &*at;
      toBind = {l.part, true};
    } else {
      const json& c = *l.component;
      const auto typeAt = c.is_object() ? c.find("type") : c.end();
      if (!c.is_object() || typeAt == c.end() || !typeAt->is_string())
        fail("components", "each component needs a \"type\"");
      type = typeAt->get<std::string>();
      toBind.fields = nullptr;
      for (auto it = c.begin(); it != c.end(); ++it) {
        if (it.key() == "enabled") enabled = &it.value();
        else if (it.key() == "fields") toBind.fields = &it.value();
      }
    }
    const TypeInfo* info = types_.find(type);
    if (!info || !info->create) fail("components", "unknown component '" + type + "'");
    if (l.component) {
      const json& c = *l.component;
      for (auto it = c.begin(); it != c.end(); ++it)
        if (it.key() != "type" && it.key() != "enabled" && it.key() != "fields")
          fail(type, "unknown key '" + it.key() + "'");
      if (toBind.fields && !toBind.fields->is_object()) fail(type, "\"fields\" must be an object");
    }
    auto comp = info->create();
    if (enabled) {
      if (!enabled->is_boolean()) fail(type + ".enabled", "expected true or false");
      comp->enabled_ = enabled->get<bool>();
    }
    obj.attach(std::move(comp));
    comps.push_back(toBind);
  }
  if (!comps.empty()) deferred.push_back({&obj, std::move(comps)});
}

}  // namespace rt
