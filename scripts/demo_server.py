#!/usr/bin/env python3
"""A small HTTP server for the demo: serves one folder on 127.0.0.1, optionally
slowed down so that the progress bar can be watched."""
import argparse
import functools
import http.server
import time


class SlowHandler(http.server.SimpleHTTPRequestHandler):
    rate = 0  # bytes per second, 0 = as fast as possible

    def copyfile(self, source, outputfile):
        if not self.rate:
            return super().copyfile(source, outputfile)
        chunk = max(1, self.rate // 10)
        while True:
            data = source.read(chunk)
            if not data:
                break
            outputfile.write(data)
            outputfile.flush()
            time.sleep(0.1)

    def log_message(self, format, *args):
        print("server: " + format % args, flush=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--root", required=True)
    parser.add_argument("--rate", type=int, default=0)
    args = parser.parse_args()
    SlowHandler.rate = args.rate
    handler = functools.partial(SlowHandler, directory=args.root)
    with http.server.ThreadingHTTPServer(("127.0.0.1", args.port), handler) as server:
        server.serve_forever()


if __name__ == "__main__":
    main()
