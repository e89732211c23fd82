#!/usr/bin/python3
"""The records site as a reviewer's browser meets it.

A throwaway nginx with TLS (a certificate made here by openssl) and a login, built from the
shipped nginx config, in front of kurvix7-web on a Unix socket, on a records database this test
fills; headless Chromium driven by Selenium opens the list, filters, opens a record, downloads
its certificate and the CSV, in English and in Japanese, and keeps screenshots. Everything it
starts it stops.
"""

import argparse
import base64
import http.client
import os
import re
import shlex
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import time

SKIP = 77
HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(os.path.dirname(HERE))
NGINX_CONF = os.path.join(SOURCE, "resources", "web", "kurvix7-web.nginx.conf")
LOGIN, PASSWORD = "k_sato", "s3cret-Web"       # nginx's login
DB_PASSWORD = "Db-pass-7f3"                     # the same reviewer's database password


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def wait_for(predicate, what, timeout=20.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


class Check:
    failures = 0

    @classmethod
    def that(cls, condition, what):
        print(("ok      " if condition else "FAILED  ") + what, flush=True)
        if not condition:
            cls.failures += 1


def nginx_config(tmp, port, redirect_port, socket_path, cert, key, htpasswd):
    """The shipped server blocks with this run's port, files and socket, in an http block."""
    with open(NGINX_CONF, encoding="utf-8") as f:
        shipped = f.read()
    replaced = shipped
    for old, new in [
        ("listen 443 ssl;", "listen 127.0.0.1:%d ssl;" % port),
        ("listen 80;", "listen 127.0.0.1:%d;" % redirect_port),
        ("/etc/ssl/certs/kurvix7-web.pem", cert),
        ("/etc/ssl/private/kurvix7-web.key", key),
        ("/etc/nginx/kurvix7-web.htpasswd", htpasswd),
        ("unix:/run/kurvix7/web.sock", "unix:" + socket_path),
    ]:
        if old not in replaced:
            raise AssertionError("the shipped nginx config no longer says " + old)
        replaced = replaced.replace(old, new)
    # This machine may have no IPv6.
    replaced = re.sub(r"\n\s*listen \[::\]:\d+( ssl)?;", "", replaced)
    user = "user root root;\n" if os.geteuid() == 0 else ""
    return (
        "%sdaemon off;\nworker_processes 1;\npid %s/nginx.pid;\nerror_log %s/error.log;\n"
        "events { worker_connections 64; }\n"
        "http {\n access_log %s/access.log;\n client_body_temp_path %s/body;\n"
        " proxy_temp_path %s/proxy;\n fastcgi_temp_path %s/fastcgi;\n uwsgi_temp_path %s/uwsgi;\n"
        " scgi_temp_path %s/scgi;\n%s\n}\n"
        % ((user,) + (tmp,) * 8 + (replaced,))
    )


class Https:
    """Plain requests through nginx, for what a browser does not show: headers and statuses."""

    def __init__(self, port, cafile):
        self.port = port
        self.context = ssl.create_default_context(cafile=cafile)
        self.context.check_hostname = False

    def request(self, method, path, body=None, login=True, headers=None):
        c = http.client.HTTPSConnection("127.0.0.1", self.port, context=self.context, timeout=30)
        h = dict(headers or {})
        if login:
            h["Authorization"] = "Basic " + base64.b64encode(
                ("%s:%s" % (LOGIN, PASSWORD)).encode()).decode()
        c.request(method, path, body=body, headers=h)
        r = c.getresponse()
        data = r.read()
        c.close()
        return r.status, dict((k.lower(), v) for k, v in r.getheaders()), data


def postgres_server(tmp, cleanups):
    """The test suite's throwaway cluster, or one of this test's own; None without PostgreSQL."""
    if os.environ.get("KURVIX_TEST_PG_HOST"):
        return os.environ["KURVIX_TEST_PG_HOST"], os.environ.get("KURVIX_TEST_PG_PORT", "5433")
    if not shutil.which("psql"):
        return None
    script = os.path.join(SOURCE, "tests", "records", "pg-cluster.sh")
    started = subprocess.run([script, "start"], capture_output=True, text=True)
    if started.returncode != 0:
        raise AssertionError("no PostgreSQL cluster: " + started.stderr)
    exports = {}
    for line in started.stdout.splitlines():
        words = shlex.split(line)
        if len(words) == 2 and words[0] == "export":
            key, _, value = words[1].partition("=")
            exports[key] = value
    cleanups.append(lambda: subprocess.run([script, "stop", exports["KURVIX_TEST_PG_HOST"]]))
    return exports["KURVIX_TEST_PG_HOST"], exports["KURVIX_TEST_PG_PORT"]


def psql(host, port, database, sql=None, file=None):
    command = ["psql", "-X", "-q", "-v", "ON_ERROR_STOP=1", "-h", host, "-p", str(port),
               "-U", "postgres", "-d", database]
    command += ["-f", file] if file else ["-c", sql]
    done = subprocess.run(command, capture_output=True, text=True)
    if done.returncode != 0:
        raise AssertionError("psql: " + done.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--web", required=True)
    parser.add_argument("--fill", required=True)
    parser.add_argument("--cli")
    parser.add_argument("--out", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    missing = [p for p in ("nginx", "openssl", "chromium", "chromedriver")
               if not shutil.which(p, path=os.environ.get("PATH", "") + ":/usr/sbin:/usr/bin")]
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service as ChromeService
        from selenium.webdriver.common.by import By
    except ImportError:
        missing.append("python3-selenium")
    if missing:
        print("skipped: not installed: " + ", ".join(missing))
        return SKIP

    os.makedirs(args.out, exist_ok=True)
    tmp = tempfile.mkdtemp(prefix="kurvix-web-")
    os.chmod(tmp, 0o755)
    downloads = os.path.join(tmp, "downloads")
    os.makedirs(downloads)
    data_home = os.path.join(tmp, "data")
    records_dir = os.path.join(data_home, "VORTAL SYSTEMS", "KURVIX-7")
    os.makedirs(records_dir)
    env = dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               QT_QPA_PLATFORM="offscreen", LANG="C.UTF-8")
    subprocess.run([args.fill, "sqlite", os.path.join(records_dir, "records.sqlite")], env=env,
                   check=True, stdout=subprocess.DEVNULL)

    processes = []
    cleanups = []
    driver = None
    try:
        cert, key = os.path.join(tmp, "cert.pem"), os.path.join(tmp, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, stdout=subprocess.DEVNULL,
                       stderr=subprocess.DEVNULL)
        hashed = subprocess.run(["openssl", "passwd", "-apr1", PASSWORD], check=True,
                                capture_output=True, text=True).stdout.strip()
        htpasswd = os.path.join(tmp, "htpasswd")
        with open(htpasswd, "w") as f:
            f.write("%s:%s\n" % (LOGIN, hashed))

        def front(name, site_env, extra):
            """kurvix7-web on a socket of its own, and nginx with TLS in front of it."""
            folder = os.path.join(tmp, name)
            os.makedirs(folder)
            os.chmod(folder, 0o755)
            sock = os.path.join(folder, "web.sock")
            web = subprocess.Popen([args.web, "--listen", "unix:" + sock, "--threads", "4"] + extra,
                                   env=site_env, stderr=open(os.path.join(folder, "web.log"), "w"))
            processes.append((web, sock))
            wait_for(lambda: os.path.exists(sock) or web.poll() is not None, "the site's socket")
            Check.that(web.poll() is None, "the site starts (%s)" % name)
            Check.that(oct(os.stat(sock).st_mode & 0o777) == "0o660",
                       "the socket is the owner's and its group's only")
            port, redirect_port = free_port(), free_port()
            conf = os.path.join(folder, "nginx.conf")
            with open(conf, "w") as f:
                f.write(nginx_config(folder, port, redirect_port, sock, cert, key, htpasswd))
            nginx_bin = shutil.which("nginx", path="/usr/sbin:/usr/bin")
            test = subprocess.run([nginx_bin, "-t", "-p", folder, "-c", conf], capture_output=True,
                                  text=True)
            Check.that(test.returncode == 0,
                       "nginx takes the shipped config: " + test.stderr.strip())
            nginx = subprocess.Popen([nginx_bin, "-p", folder, "-c", conf],
                                     stderr=subprocess.DEVNULL)
            processes.append((nginx, None))
            https = Https(port, cert)

            def up():
                try:
                    return https.request("GET", "/")[0] == 200
                except OSError:
                    return False
            wait_for(up, "nginx")
            return https

        https = front("sqlite", env, [])
        port = https.port

        # What the front and the site refuse, by status, before any browser.
        status, headers, body = https.request("GET", "/", login=False)
        Check.that(status == 401, "without the login nginx answers 401 (%d)" % status)
        status, headers, body = https.request("GET", "/")
        Check.that(status == 200 and "default-src 'none'" in headers.get("content-security-policy", ""),
                   "the list comes through TLS with the strict content policy")
        Check.that("strict-transport-security" in headers, "nginx adds HSTS")
        # A path above the root nginx refuses itself (400); one that stays inside reaches no page.
        for path, expected in [("/?before=-1", {400}), ("/?tag=%FF", {400}), ("/record/x", {404}),
                               ("/..%2f..%2fetc/passwd", {400, 404}), ("/nothing/", {404}),
                               ("/record/1/graph.svg/../../../../etc/passwd", {400, 404}),
                               ("/record/1/%2e%2e/%2e%2e/etc/passwd", {400, 404})]:
            status, _, body = https.request("GET", path)
            Check.that(status in expected and b"root:" not in body,
                       "%s answers %s (%d)" % (path, "/".join(map(str, sorted(expected))), status))
        status = https.request("DELETE", "/")[0]
        Check.that(status == 403, "DELETE is refused at the front (%d)" % status)
        status = https.request("POST", "/record/1/sign", body="x" * 40000,
                               headers={"Content-Type": "application/x-www-form-urlencoded"})[0]
        Check.that(status == 413, "a body over 16 KiB is refused (%d)" % status)
        status, headers, body = https.request("GET", "/record/1/graph.svg")
        Check.that(status == 200 and headers.get("content-type") == "image/svg+xml"
                   and b"<svg" in body, "the graph is SVG")

        # The browser.
        options = webdriver.ChromeOptions()
        options.binary_location = shutil.which("chromium")
        for a in ("--headless=new", "--no-sandbox", "--disable-gpu", "--disable-dev-shm-usage",
                  "--window-size=1280,1400", "--ignore-certificate-errors"):
            options.add_argument(a)
        options.accept_insecure_certs = True
        service = ChromeService(executable_path=shutil.which("chromedriver"))
        driver = webdriver.Chrome(options=options, service=service)
        driver.set_page_load_timeout(30)
        driver.execute_cdp_cmd("Network.enable", {})
        driver.execute_cdp_cmd("Browser.setDownloadBehavior",
                               {"behavior": "allow", "downloadPath": downloads})
        auth = "Basic " + base64.b64encode(("%s:%s" % (LOGIN, PASSWORD)).encode()).decode()

        def language(lang):
            driver.execute_cdp_cmd("Network.setExtraHTTPHeaders",
                                   {"headers": {"Authorization": auth, "Accept-Language": lang}})

        base = "https://127.0.0.1:%d" % port

        def shot(name):
            path = os.path.join(args.out, name + ".png")
            driver.save_screenshot(path)
            print("screenshot " + path)

        def rows():
            return driver.find_elements(By.CSS_SELECTOR, "table.records tbody tr")

        def downloaded(name):
            path = os.path.join(downloads, name)
            return wait_for(lambda: os.path.exists(path) and os.path.getsize(path) > 0 and path,
                            "the download " + name)

        language("en-US,en;q=0.9")
        driver.get(base + "/")
        Check.that(driver.find_element(By.TAG_NAME, "h1").text == "Records", "the list opens")
        Check.that(len(rows()) == 30, "30 records listed (%d)" % len(rows()))
        first_id = rows()[0].find_element(By.TAG_NAME, "td").text
        Check.that(first_id == "30", "newest first (%s)" % first_id)
        cells = [td.text for td in driver.find_elements(By.CSS_SELECTOR, "table.records td")]
        Check.that("<script>alert('x')</script>" in cells, "a tag with markup shows as text")
        Check.that(driver.execute_script("return document.scripts.length") == 0,
                   "the page holds no script")
        shot("list-en")

        # Filter by tag through the form, as a reviewer types it.
        field = driver.find_element(By.NAME, "tag")
        field.clear()
        field.send_keys("SN-24002")
        driver.find_element(By.CSS_SELECTOR, "form.filters button[type=submit]").click()
        wait_for(lambda: "tag=SN-24002" in driver.current_url, "the filtered URL")
        Check.that(len(rows()) == 8, "the tag's 8 records (%d)" % len(rows()))
        Check.that(all(r.find_elements(By.TAG_NAME, "td")[5].text == "SN-24002" for r in rows()),
                   "every row is the tag's")
        shot("list-filtered-en")

        # A record, its graph, its certificate.
        rows()[0].find_element(By.TAG_NAME, "a").click()
        wait_for(lambda: "/record/" in driver.current_url, "the record page")
        record_id = driver.current_url.rstrip("/").split("/")[-1]
        Check.that(driver.find_element(By.TAG_NAME, "h1").text == "Record " + record_id,
                   "record %s opens" % record_id)
        graph = driver.find_element(By.CSS_SELECTOR, "img.graph")
        Check.that(driver.execute_script("return arguments[0].complete && arguments[0].naturalWidth",
                                         graph) > 0, "the graph is drawn")
        Check.that(len(driver.find_elements(By.CSS_SELECTOR, "table.items tbody tr")) == 50,
                   "50 items side by side")
        shot("record-en")
        driver.find_element(By.PARTIAL_LINK_TEXT, "Certificate").click()
        pdf = downloaded("certificate-%s.pdf" % record_id)
        with open(pdf, "rb") as f:
            Check.that(f.read(5) == b"%PDF-", "the certificate downloads as a PDF")
        if shutil.which("pdftotext"):
            text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True, text=True).stdout
            Check.that("SN-24002" in text and ("PASS" in text or "FAIL" in text),
                       "the certificate names the unit and its verdict")

        # The CSV of the filtered list, as history --csv gives it.
        driver.back()
        wait_for(lambda: "tag=SN-24002" in driver.current_url, "the list again")
        driver.find_element(By.PARTIAL_LINK_TEXT, "Download CSV").click()
        csv = downloaded("records.csv")
        with open(csv, "rb") as f:
            lines = f.read().split(b"\r\n")
        Check.that(lines[0].startswith(b"id,uuid,time_utc") and len(lines) == 10,
                   "the CSV holds the header and the 8 records (%d lines)" % (len(lines) - 1))
        if args.cli:
            cli = subprocess.run([args.cli, "history", "--csv", "--tag", "SN-24002"], env=env,
                                 capture_output=True)
            with open(csv, "rb") as f:
                Check.that(f.read() == cli.stdout, "the CSV is byte for byte history --csv")

        # The unit, the yield, the chain.
        driver.get(base + "/unit?tag=SN-24002")
        Check.that(len(driver.find_elements(By.CSS_SELECTOR, "table.unit tbody tr")) == 8
                   and driver.find_elements(By.CSS_SELECTOR, "svg.drift"),
                   "the unit's history with its drift plot")
        shot("unit-en")
        driver.get(base + "/yield")
        Check.that(bool(driver.find_elements(By.CSS_SELECTOR, "table.yield tbody tr")),
                   "the yield per day")
        shot("yield-en")
        driver.get(base + "/chain")
        Check.that(driver.find_element(By.CSS_SELECTOR, "p.pass").text.startswith(
            "The chain is intact"), "the chain check")

        # Japanese.
        language("ja,en;q=0.5")
        driver.get(base + "/")
        Check.that(driver.find_element(By.TAG_NAME, "html").get_attribute("lang") == "ja"
                   and driver.find_element(By.TAG_NAME, "h1").text == "記録一覧",
                   "the list in Japanese")
        Check.that(any(td.text == "ユニット-7" for td in
                       driver.find_elements(By.CSS_SELECTOR, "table.records td")),
                   "a Japanese tag as itself")
        shot("list-ja")
        driver.get(base + "/record/" + record_id)
        Check.that(driver.find_element(By.TAG_NAME, "h1").text == "記録 " + record_id,
                   "the record in Japanese")
        shot("record-ja")
        driver.get(base + "/?before=abc")
        Check.that("整数" in driver.find_element(By.CSS_SELECTOR, "p.error").text,
                   "a bad parameter said in Japanese")
        shot("error-ja")
        for stale in os.listdir(downloads):
            os.remove(os.path.join(downloads, stale))
        driver.get(base + "/record/" + record_id)
        driver.find_element(By.PARTIAL_LINK_TEXT, "証明書").click()
        pdf = downloaded("certificate-%s.pdf" % record_id)
        with open(pdf, "rb") as f:
            Check.that(f.read(5) == b"%PDF-", "the certificate downloads from the Japanese page")

        # Signing, on a throwaway PostgreSQL: the site reads as its own login and signs as the
        # reviewer with the password typed at each signature.
        server = postgres_server(tmp, cleanups)
        if server is None:
            print("PostgreSQL not installed: signing not tried")
        else:
            host, pg_port = server
            database = "kurvix_web_%d" % os.getpid()
            psql(host, pg_port, "postgres", "CREATE DATABASE %s" % database)
            cleanups.append(lambda: psql(host, pg_port, "postgres",
                                         "DROP DATABASE IF EXISTS %s WITH (FORCE)" % database))
            psql(host, pg_port, database,
                 file=os.path.join(SOURCE, "records", "sql", "postgres-schema.sql"))
            psql(host, pg_port, database,
                 "DO $$ BEGIN CREATE ROLE %s LOGIN IN ROLE kurvix_reviewer; EXCEPTION WHEN "
                 "duplicate_object THEN NULL; END $$; ALTER ROLE %s PASSWORD '%s'"
                 % (LOGIN, LOGIN, DB_PASSWORD))
            setting = "host=%s port=%s dbname=%s user=postgres" % (host, pg_port, database)
            pg_env = dict(env, XDG_CONFIG_HOME=os.path.join(tmp, "pg-config"))
            settings = os.path.join(tmp, "pg-config", "VORTAL SYSTEMS", "KURVIX-7.conf")
            os.makedirs(os.path.dirname(settings))
            with open(settings, "w") as f:
                f.write("[Records]\nDatabase=%s\n" % setting)
            subprocess.run([args.fill, "server", setting], env=pg_env, check=True,
                           stdout=subprocess.DEVNULL)
            signing = front("postgres", pg_env, ["--signing"])
            base = "https://127.0.0.1:%d" % signing.port
            language("en-US,en;q=0.9")
            driver.get(base + "/record/5")
            form = driver.find_element(By.CSS_SELECTOR, "form.sign")
            Check.that(form.find_element(By.NAME, "login").get_attribute("value") == LOGIN,
                       "the form offers the login nginx checked")
            Check.that(driver.find_elements(By.CSS_SELECTOR, "ul.signatures") == [],
                       "no signature yet")

            def sign(meaning, comment, password):
                form = driver.find_element(By.CSS_SELECTOR, "form.sign")
                for option in form.find_elements(By.CSS_SELECTOR, "select[name=meaning] option"):
                    if option.get_attribute("value") == meaning:
                        option.click()
                form.find_element(By.NAME, "comment").send_keys(comment)
                form.find_element(By.NAME, "password").send_keys(password)
                form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()

            sign("approved", "", "not-the-password")
            wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "p.error"), "the refusal")
            Check.that("/sign" in driver.current_url and "password" in
                       driver.find_element(By.CSS_SELECTOR, "p.error").text.lower(),
                       "a wrong password signs nothing and says so")
            shot("sign-refused-en")
            driver.get(base + "/record/5")
            sign("approved", "", DB_PASSWORD)
            wait_for(lambda: driver.current_url.endswith("/record/5"), "back on the record")
            lines = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "ul.signatures li")]
            Check.that(len(lines) == 1 and lines[0].startswith("Approved by %s, " % LOGIN)
                       and lines[0].endswith(" UTC"),
                       "the signature is shown: %s" % lines)
            shot("signed-en")
            language("ja,en;q=0.5")
            driver.get(base + "/record/5")
            sign("rejected", "", DB_PASSWORD)
            wait_for(lambda: driver.find_elements(By.CSS_SELECTOR, "p.error"), "the refusal")
            Check.that("/sign" in driver.current_url and driver.find_element(
                By.TAG_NAME, "html").get_attribute("lang") == "ja",
                "a rejection without a comment is refused, in Japanese")
            shot("sign-refused-ja")
            driver.get(base + "/record/5")
            sign("rejected", "Y5 が範囲外\n再調整が必要", DB_PASSWORD)
            wait_for(lambda: driver.current_url.endswith("/record/5"), "back on the record")
            lines = [li.text for li in driver.find_elements(By.CSS_SELECTOR, "ul.signatures li")]
            Check.that(len(lines) == 2 and LOGIN in lines[1] and "再調整が必要" in lines[1],
                       "the rejection with its comment is shown: %s" % lines)
            shot("signed-ja")
            status, _, body = signing.request("GET", "/records.jsonl?tag=SN-24002")
            Check.that(status == 200 and body.count(b'"signatures"') == 1,
                       "the JSON lines carry the record's signatures")
            if shutil.which("pdftotext"):
                for stale in os.listdir(downloads):
                    os.remove(os.path.join(downloads, stale))
                language("en-US,en;q=0.9")
                driver.get(base + "/record/5")
                driver.find_element(By.PARTIAL_LINK_TEXT, "Certificate").click()
                pdf = downloaded("certificate-5.pdf")
                text = subprocess.run(["pdftotext", pdf, "-"], capture_output=True,
                                      text=True).stdout
                Check.that(LOGIN in text, "the certificate names the signer")
    finally:
        if driver is not None:
            driver.quit()
        for p, sock in reversed(processes):
            p.send_signal(signal.SIGTERM)
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
            if sock:
                Check.that(p.returncode == 0, "the site stops on SIGTERM (%s)" % p.returncode)
                Check.that(not os.path.exists(sock), "its socket is gone")
        for cleanup in reversed(cleanups):
            cleanup()
        if not args.keep:
            shutil.rmtree(tmp, ignore_errors=True)
    print("%d failed" % Check.failures)
    return 1 if Check.failures else 0


if __name__ == "__main__":
    sys.exit(main())
