#include "session/window_texts.h"

#include "engine/shown_name.h"
#include "platform/errors.h"
#include "platform/path.h"

#include <new>

namespace quarvel {

std::string ErrorBoxText(const std::string& message) {
    if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
        return message + '.';
    return message;
}

std::string FailureMessage(const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const std::bad_alloc&) {
        return "Out of memory";
    } catch (const std::exception& e) {
        return ShownName(e.what());
    } catch (...) {
        return "Unexpected error";
    }
}

std::string WithThousands(std::uint64_t number) {
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, ",");
    return digits;
}

std::string SavedStatus(const std::string& listingPath, std::uint64_t bytes) {
    return "Saved " + ShownName(listingPath) + " (" + WithThousands(bytes) + " bytes)";
}

std::string SavedNotAllShownStatus(const std::string& listingPath, std::uint64_t bytes,
                                   const std::exception_ptr& displayFailure) {
    return SavedStatus(listingPath, bytes) +
           "; not all of it is shown: " + FailureMessage(displayFailure);
}

std::string FailedStatus(const std::string& inputPath, const std::exception_ptr& failure) {
    try {
        std::rethrow_exception(failure);
    } catch (const EInOutError& e) {
        if (e.ErrorCode == kErrChanged)
            return ShownName(inputPath) +
                   " changed while it was read: the listing shown is incomplete "
                   "and was not saved";
    } catch (...) {
    }
    return "Could not convert " + ShownName(inputPath) + ": " +
           ErrorBoxText(FailureMessage(failure));
}

std::string CancelledStatus(int filesNotConverted) {
    std::string text = "Cancelled: nothing saved";
    if (filesNotConverted == 1)
        text += "; 1 more file not converted";
    else if (filesNotConverted > 1)
        text += "; " + std::to_string(filesNotConverted) + " more files not converted";
    return text;
}

std::string QueuePosition(int number, int count, const std::string& path) {
    if (count <= 1)
        return {};
    return std::to_string(number) + " of " + std::to_string(count) + ": " +
           ShownName(path.substr(FileNameStart(path)));
}

} // namespace quarvel
