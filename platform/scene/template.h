// View and effect templates: JSON files that describe an object tree (see
// docs/templates.md). A library loads and checks every template up front;
// a broken one fails with one error naming the file, the object path and
// the field.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/scene/scene.h"

namespace rt {

class TemplateError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The component classes that templates may name, by class name.
class TypeRegistry {
 public:
  void add(const TypeInfo& info) { types_[info.name] = &info; }
  template <class T>
  void add() { add(T::staticType()); }
  const TypeInfo* find(std::string_view name) const {
    auto it = types_.find(std::string(name));
    return it == types_.end() ? nullptr : it->second;
  }
  std::vector<std::string> names() const;

 private:
  std::map<std::string, const TypeInfo*> types_;
};

// Names the loader checks references against (pictures, sound clips, the
// keys of the language tables). An empty set means "not checked".
struct AssetNames {
  std::set<std::string> sprites;
  std::set<std::string> clips;
  std::set<std::string> textKeys;
};

// Passed to field binders while a template is instantiated.
class BindContext {
 public:
  BindContext(std::string file, Object& root, const class TemplateLibrary* lib)
      : file_(std::move(file)), root_(&root), lib_(lib) {}

  // Fails with "file: object path: field: message".
  [[noreturn]] void fail(const std::string& message) const;

  // Resolves an object path relative to the template root; "" or null gives
  // nullptr; a path that names nothing fails.
  Object* resolve(const nlohmann::json& value) const;
  void checkSprite(const std::string& name) const;
  void checkClip(const std::string& name) const;
  void checkTextKey(const std::string& key) const;
  void checkTemplate(const std::string& name) const;
  // Checks that some component of `target` answers to `method`, taking the
  // kind of argument given (a MethodArg index; 0: none).
  void checkMethod(const Object& target, const std::string& method, std::size_t argKind = 0) const;

  void setLocation(std::string objectPath, std::string field) {
    objectPath_ = std::move(objectPath);
    field_ = std::move(field);
  }
  Object& root() const { return *root_; }
  const std::string& file() const { return file_; }

 private:
  std::string file_;
  std::string objectPath_;
  std::string field_;
  Object* root_;
  const class TemplateLibrary* lib_;
};

class TemplateLibrary {
 public:
  TemplateLibrary(const TypeRegistry& types, AssetNames assets = {});

  // Loads every *.json file of a folder (the template's name is the file's
  // stem) and checks each by building it once. Throws TemplateError.
  void loadFolder(const std::string& folder);
  // Adds one template from text (name given); checked like a file.
  void addText(const std::string& name, const std::string& jsonText,
               const std::string& fileLabel = "");

  bool has(const std::string& name) const { return templates_.count(name) != 0; }
  std::vector<std::string> names() const;
  const TypeRegistry& types() const { return types_; }
  const AssetNames& assets() const { return assets_; }
  // Every picture and sound clip name that the loaded templates name (for
  // the asset build steps), gathered while they were checked.
  const std::set<std::string>& spritesUsed() const { return spritesSeen_; }
  const std::set<std::string>& clipsUsed() const { return clipsSeen_; }

  // Throws a TemplateError naming the file, the object path, the key and
  // what is wrong with it.
  using NodeFail = std::function<void(const std::string& key, const std::string& message)>;

  // Builds the tree in `world` under `parent`; the root bears the template's
  // name. Lifecycle is not started here (World::instantiate does that).
  Object& build(World& world, const std::string& name, Object* parent) const;

 private:
  struct Entry {
    std::string file;
    nlohmann::json root;
  };
  // A component's fields in the template, bound once every object exists:
  // the "fields" object of a listed component, or a part's own object
  // (whose "enabled" is no field); null: none.
  struct FieldsToBind {
    const nlohmann::json* fields = nullptr;
    bool part = false;
  };
  // An object's components, in the order they were added.
  struct Deferred {
    Object* object;
    std::vector<FieldsToBind> components;
  };
  void check(const std::string& name) const;
  // The steps of building one object from its node.
  Object& buildNested(World& world, const nlohmann::json& node, Object* parent, const std::string& name,
                      const NodeFail& fail) const;
  static void readPose(World& world, Object& obj, const nlohmann::json& node, const NodeFail& fail);
  void attachComponents(Object& obj, const nlohmann::json& node, std::vector<Deferred>& deferred,
                        const NodeFail& fail) const;
  Object& buildObject(World& world, const Entry& e, const nlohmann::json& node,
                      Object* parent, const std::string& path, std::vector<Deferred>& deferred) const;

  friend class BindContext;
  const TypeRegistry& types_;
  AssetNames assets_;
  std::map<std::string, Entry> templates_;
  mutable std::set<std::string> spritesSeen_;
  mutable std::set<std::string> clipsSeen_;
  mutable int nestDepth_ = 0;
};

}  // namespace rt
