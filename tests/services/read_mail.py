#!/usr/bin/python3
"""Reads a delivered mail with Python's email package and prints it as one JSON object:
subject, from, to, content type, the text body and each attachment's size and sha256."""
import email
import email.policy
import hashlib
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)
body = msg.get_body(preferencelist=("plain",))
out = {
    "subject": str(msg["Subject"]),
    "from": str(msg["From"]),
    "to": str(msg["To"]),
    "type": msg.get_content_type(),
    "body": body.get_content() if body is not None else "",
    "attachments": [],
}
for part in msg.iter_attachments():
    data = part.get_payload(decode=True)
    out["attachments"].append({"name": part.get_filename() or "", "size": len(data),
                               "sha256": hashlib.sha256(data).hexdigest(),
                               "encoding": str(part.get("Content-Transfer-Encoding", ""))})
print(json.dumps(out))
