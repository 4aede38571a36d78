#pragma once

#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The parallel limit of fetching pages: `parallel` plain libcurl clients on
// as many threads, each fetching every parallel-th address in turn with one
// handle, which is the best that many transfers at once can do. Seconds.
// Throws when a page cannot be fetched.
inline double ParallelFetchSeconds(const std::vector<std::string>& addresses, int parallel) {
    const auto discard = [](char*, std::size_t size, std::size_t count, void*) { return size * count; };
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::thread> clients;
    std::vector<int> failures(static_cast<std::size_t>(parallel), 0);
    for (int c = 0; c < parallel; ++c) {
        clients.emplace_back([&addresses, &failures, c, parallel, discard] {
            std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
            curl_easy_setopt(curl.get(), CURLOPT_WRITEFUNCTION,
                             static_cast<std::size_t (*)(char*, std::size_t, std::size_t, void*)>(discard));
            curl_easy_setopt(curl.get(), CURLOPT_NOSIGNAL, 1L);
            // Asks for compressed pages, as the program's fetches do: the
            // servers then send both the same bytes.
            curl_easy_setopt(curl.get(), CURLOPT_ACCEPT_ENCODING, "");
            for (std::size_t i = static_cast<std::size_t>(c); i < addresses.size();
                 i += static_cast<std::size_t>(parallel)) {
                curl_easy_setopt(curl.get(), CURLOPT_URL, addresses[i].c_str());
                if (curl_easy_perform(curl.get()) != CURLE_OK) {
                    ++failures[static_cast<std::size_t>(c)];
                }
            }
        });
    }
    for (std::thread& client : clients) {
        client.join();
    }
    if (std::count(failures.begin(), failures.end(), 0) != parallel) {
        throw std::runtime_error("a page of the parallel limit could not be fetched");
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}
