#include "terminal-manager/app/ErrorMessage.h"

#include "platform/text/Gbk.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <typeinfo>

namespace tavrin {
namespace {

std::string typeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

ErrorInfo standardError(ErrorKind kind, const std::exception& e)
{
    return ErrorInfo{kind, typeName(typeid(e)), e.what()};
}

// The sentence of a known kind, as UTF-8; empty for Other.
std::string_view sentenceFor(ErrorKind kind)
{
    switch (kind) {
    case ErrorKind::Ole:
        return " OLE主键值错误!";
    case ErrorKind::DivByZero:
        return "除数不能为零!";
    case ErrorKind::AccessViolation:
        return "访问了无效的内存区域!";
    case ErrorKind::Database:
        return "数据库操作出现错误!";
    case ErrorKind::FileOpen:
        return "文件不能打开!";
    case ErrorKind::Convert:
        return "非法的类型转换!";
    case ErrorKind::ListIndex:
        return "数组的下标越界!";
    case ErrorKind::Other:
        break;
    }
    return {};
}

} // namespace

ErrorInfo describeException(const std::exception_ptr& error)
{
    if (!error)
        return ErrorInfo{ErrorKind::Other, "Exception", ""};
    try {
        std::rethrow_exception(error);
    } catch (const AppError& e) {
        return ErrorInfo{e.kind(), e.className(), e.what()};
    } catch (const std::out_of_range& e) {
        return standardError(ErrorKind::ListIndex, e);
    } catch (const std::invalid_argument& e) {
        return standardError(ErrorKind::Convert, e);
    } catch (const std::exception& e) {
        return standardError(ErrorKind::Other, e);
    } catch (...) {
        return ErrorInfo{ErrorKind::Other, "Exception", "unknown exception"};
    }
}

ErrorMessage chooseErrorMessage(const ErrorInfo& error)
{
    std::string_view sentence = sentenceFor(error.kind);
    if (!sentence.empty())
        return ErrorMessage{
            MessageBoxIcon::Error, platform::text::utf8ToGbk("错误"), platform::text::utf8ToGbk(sentence)};
    return ErrorMessage{MessageBoxIcon::Information, "Information", error.className + ":" + error.message};
}

} // namespace tavrin
