#include "marks/PictureStore.h"

#include <system_error>

#include "codecs/Codecs.h"

namespace velmora::marks {

PictureStore::Picture PictureStore::Load(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p(path);
    const auto modified = std::filesystem::last_write_time(p, ec);
    const auto size = ec ? 0 : std::filesystem::file_size(p, ec);
    // A file we cannot stat is not remembered; the decode says what is wrong with it.
    if (ec) return std::make_shared<const Bitmap>(LoadBitmap(p));

    // The entries themselves are read and written under mutex_; an entry's own mutex only keeps
    // two decodes of one path from running at once.
    const auto held = [&](const Entry& e) -> Picture {
        if (e.modified != modified || e.size != size) return nullptr;
        return e.picture.lock();
    };
    std::shared_ptr<Entry> entry;
    {
        const std::lock_guard lock(mutex_);
        // Entries of pictures nobody holds any more are dropped now and then.
        if (entries_.size() >= 64 && !entries_.contains(path))
            std::erase_if(entries_, [](const auto& e) { return e.second->picture.expired(); });
        std::shared_ptr<Entry>& slot = entries_[path];
        if (!slot) slot = std::make_shared<Entry>();
        if (Picture picture = held(*slot)) return picture;
        entry = slot;
    }
    const std::lock_guard loading(entry->loading);
    {
        const std::lock_guard lock(mutex_);
        if (Picture picture = held(*entry)) return picture;  // decoded meanwhile by another caller
    }
    Picture loaded = std::make_shared<const Bitmap>(LoadBitmap(p));  // throws Error naming the file
    const std::lock_guard lock(mutex_);
    entry->picture = loaded;
    entry->modified = modified;
    entry->size = size;
    return loaded;
}

PictureStore& PictureStore::Shared() {
    static PictureStore store;
    return store;
}

}  // namespace velmora::marks
