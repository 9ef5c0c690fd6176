// A stand-in for the release site: serves the files of a folder over HTTPS on loopback,
// the feed at /downloads/explorer/latest.json among them.
//
//   release_site ROOT CERT KEY [--sem-tamanho] [--pausa MS]
//
// Prints "porta N" once listening. With --sem-tamanho every answer is sent in chunks with no
// stated length; with --pausa as well, each 16 KiB chunk after a pause of MS milliseconds. A
// path whose file is missing but which has a file PATH.redireciona is answered with 302 and
// that file's text as the Location.

#include <httplib.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Splits the path at each slash and refuses a whole piece of "." or "..", so "/a/../b" fails while
// "/a..b" passes. The handler appends the path to the root unchanged, so this check must come
// first.
bool safePath(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return false;
    std::stringstream parts(path.substr(1));
    std::string piece;
    while (std::getline(parts, piece, '/'))
        if (piece == ".." || piece == ".")
            return false;
    // A zero byte would end the file name early when it is opened, making it differ from the text
    // checked here.
    return path.find('\0') == std::string::npos;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "uso: release_site RAIZ CERT CHAVE [--sem-tamanho] [--pausa MS]\n");
        return 2;
    }
    const std::string root = argv[1];
    bool chunked = false;
    int pauseMs = 0;
    for (int i = 4; i < argc; ++i) {
        if (std::strcmp(argv[i], "--sem-tamanho") == 0) {
            chunked = true;
        } else if (std::strcmp(argv[i], "--pausa") == 0 && i + 1 < argc) {
            chunked = true;
            pauseMs = std::atoi(argv[++i]);
        } else {
            std::fprintf(stderr, "opção desconhecida: %s\n", argv[i]);
            return 2;
        }
    }
    httplib::SSLServer server(argv[2], argv[3]);
    if (!server.is_valid()) {
        std::fprintf(stderr, "certificado ou chave inválidos\n");
        return 1;
    }
    server.Get(R"(/.*)", [root, chunked, pauseMs](const httplib::Request& req, httplib::Response& res) {
        if (!safePath(req.path)) {
            res.status = 400;
            return;
        }
        std::ifstream in(root + req.path, std::ios::binary);
        std::stringstream buffer;
        if (!in || !(buffer << in.rdbuf())) {
            std::ifstream redirect(root + req.path + ".redireciona", std::ios::binary);
            std::string location;
            if (redirect && std::getline(redirect, location)) {
                res.set_redirect(location, 302);
                return;
            }
            res.status = 404;
            return;
        }
        auto body = std::make_shared<std::string>(buffer.str());
        const char* type = req.path.ends_with(".json") ? "application/json" : "application/octet-stream";
        if (!chunked) {
            res.set_content(*body, type);
            return;
        }
        res.set_chunked_content_provider(type, [body, pauseMs](size_t offset, httplib::DataSink& sink) {
            if (pauseMs > 0)
                std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
            const size_t n = std::min<size_t>(16384, body->size() - offset);
            if (n > 0)
                sink.write(body->data() + offset, n);
            if (offset + n >= body->size())
                sink.done();
            return true;
        });
    });
    const int port = server.bind_to_any_port("127.0.0.1");
    if (port <= 0) {
        std::fprintf(stderr, "não consegui escutar\n");
        return 1;
    }
    std::cout << "porta " << port << std::endl;
    return server.listen_after_bind() ? 0 : 1;
}
